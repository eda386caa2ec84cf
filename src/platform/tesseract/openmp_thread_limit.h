#pragma once

// libtesseract runs its recognition in OpenMP threads; on this machine a short label took
// 11-13 ms that way and 3 ms in one thread, so OMP_THREAD_LIMIT=1 is wanted. libgomp reads the
// variable only in its load-time constructor, and it is loaded before main: Qt6Core needs
// libb2, which needs libgomp. Setting the variable anywhere in the process is therefore too
// late. When it is unset, this sets it to 1 and replaces the process by a fresh run of the same
// executable with the same arguments (same process id); a value the user set is left alone.
// Call first thing in main. Returns only when no restart was needed or the restart failed.
void ensure_openmp_thread_limit(char **argv);
