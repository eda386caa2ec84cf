#include "memory_release.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void return_large_blocks_to_system()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void return_free_memory_to_system()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
