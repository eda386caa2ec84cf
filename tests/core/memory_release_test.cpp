#include "core/memory_release.h"

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The sanitizers bring their own allocator in place of the C library's.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define GLIBC_ALLOCATOR 1
#endif

#ifdef GLIBC_ALLOCATOR
// How many heaps the C library has made so far, from its own report.
int heap_count()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    const std::string report(text, size);
    std::free(text);
    int heaps = 0;
    for (size_t at = report.find("<heap nr="); at != std::string::npos;
         at = report.find("<heap nr=", at + 1))
        ++heaps;
    return heaps;
}
#endif

// Threads that allocate at the same moment share at most two heaps once the program has set
// this up: each heap of its own kept what a capture thread freed.
TEST(MemoryRelease, ThreadsShareAtMostTwoHeaps)
{
#ifndef GLIBC_ALLOCATOR
    GTEST_SKIP() << "glibc's own allocator only";
#else
    keep_freed_memory_small();
    const int before = heap_count();
    constexpr int THREADS = 6;
    std::barrier start(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&start] {
            start.arrive_and_wait();
            for (int round = 0; round < 2000; ++round) {
                std::vector<void *> blocks(64);
                for (void *&block : blocks)
                    block = std::malloc(1000);
                for (void *block : blocks)
                    std::free(block);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_LE(heap_count(), std::max(before, 2));
    return_free_memory_to_system();
#endif
}

} // namespace
