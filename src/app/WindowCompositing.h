#pragma once

// Whether the desktop composites windows, so that the see-through parts of a
// translucent window show what lies beneath. On X11 that takes a compositing
// manager; without one they show black. Other platforms always composite.
bool screenIsComposited();
