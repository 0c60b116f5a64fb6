#pragma once

// Has every thread of the process allocate from one shared heap. Call first
// thing in main(), before any thread starts.
//
// The capture's threads hand large buffers to each other: the browser
// pipe's reader receives messages of many megabytes, the main thread cuts
// layers out of bands, workers compare and crop them. With an allocator heap
// per thread, memory freed in one thread's heap is not reused by the others
// and stays resident: about a hundred megabytes on a long page, more than a
// third of the capture's peak.
void useOneAllocatorArena();
