/*
 * Caps malloc at one arena where M_ARENA_MAX exists; otherwise does nothing.
 */
#include "jobs/AllocatorArenas.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void useOneAllocatorArena()
{
#if defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, 1);
#endif
}
