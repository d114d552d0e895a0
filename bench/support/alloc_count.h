// Counting every allocation of a benchmark program: its own malloc family, which every
// allocation of the process (the kernel's included) goes through. Included by one
// file of a program only.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace ruvbench {
inline std::atomic<uint64_t> g_allocations{0};
inline void counted()
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace ruvbench

extern "C" void *malloc(size_t n)
{
    ruvbench::counted();
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size)
{
    ruvbench::counted();
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n)
{
    ruvbench::counted();
    return __libc_realloc(p, n);
}
extern "C" void *memalign(size_t alignment, size_t n)
{
    ruvbench::counted();
    return __libc_memalign(alignment, n);
}
extern "C" int posix_memalign(void **out, size_t alignment, size_t n)
{
    ruvbench::counted();
    void *p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
extern "C" void *aligned_alloc(size_t alignment, size_t n)
{
    ruvbench::counted();
    return __libc_memalign(alignment, n);
}
