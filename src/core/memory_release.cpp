#include "memory_release.h"

// Any C library header says which library this is; without one __GLIBC__ is not yet defined.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keep_freed_memory_small()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
#endif
}

void return_free_memory_to_system()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
