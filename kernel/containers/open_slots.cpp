// The slot arrays of the one-word open-addressing tables (see open_slots.h).
#include "kernel/containers/open_slots.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Hands out zero-filled word arrays, from calloc below this size and from anonymous mmap at or
// above it. The size alone picks the source: with 8-byte words, 131072 slots are the first to be
// mapped.
constexpr size_t kMappedBytes = size_t{1} << 20;

}  // namespace

uintptr_t *open_slots_alloc(size_t slots)
{
    if (slots > SIZE_MAX / sizeof(uintptr_t)) return nullptr;
    const size_t bytes = slots * sizeof(uintptr_t);
    if (bytes < kMappedBytes) return static_cast<uintptr_t *>(std::calloc(slots, sizeof(uintptr_t)));
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uintptr_t *>(p);
}

// count must equal the slots given to open_slots_alloc, since it selects free or munmap and the
// length to unmap.
void open_slots_free(uintptr_t *slots, size_t count)
{
    if (!slots) return;
    const size_t bytes = count * sizeof(uintptr_t);
    if (bytes < kMappedBytes)
        std::free(slots);
    else
        munmap(slots, bytes);
}
