// Making fresh pages resident ahead of use. Where a fresh page costs a fault each (a
// few microseconds apiece on some systems), pages that are about to be written one
// after another cost less made resident by one call; the contents stay as they are.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// The size of the system's large pages, and the alignment a stretch needs for them.
inline constexpr size_t kPrefaultLargePage = size_t{2} << 20;

// Gives the advice to the whole `unit`-sized, `unit`-aligned stretches inside
// [p, p + bytes), if there are any.
inline void advise_whole_units(void *p, size_t bytes, uintptr_t unit, int advice)
{
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + unit - 1) & ~(unit - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(unit - 1);
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, advice);
}

// The whole pages inside [p, p + bytes); does nothing where the system cannot.
inline void prefault_pages(void *p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    advise_whole_units(p, bytes, 4096, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Asks for the aligned large-page windows inside [p, p + bytes) to be given as large
// pages once written or made resident: each is then cleared and mapped at once
// instead of page by page (several times less work for the system), where the
// system has one to give; elsewhere the pages stay small.
inline void advise_large_pages(void *p, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    advise_whole_units(p, bytes, kPrefaultLargePage, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
