#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

// QV_SANITIZED is 1 when a sanitizer's allocator stands in for the C library's: tests that cap
// the address space skip there, since such an allocator ends the process instead of failing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZED 1
#endif
#endif
#ifndef QV_SANITIZED
#define QV_SANITIZED 0
#endif

// The address space capped room bytes past what the process holds now, so a larger
// allocation fails (malloc returns null) while a test's own small ones still succeed. For a
// test's child process (tests that use it skip where QV_SANITIZED).
inline void limitAddressSpace(size_t room)
{
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
    const rlimit both{limit, limit};
    setrlimit(RLIMIT_AS, &both);
}
