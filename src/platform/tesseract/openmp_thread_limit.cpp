#include "openmp_thread_limit.h"

#include <cstdlib>
#include <unistd.h>

void ensure_openmp_thread_limit(char **argv)
{
    if (std::getenv("OMP_THREAD_LIMIT") || !argv || !argv[0])
        return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the program runs on, with slower recognition.
}
