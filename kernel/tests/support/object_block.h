// The size of the memory block an object of the kernel's containers takes, for tests
// that check what lies in one block.
#pragma once

#include <malloc.h>

namespace ruvtest {

// at_least when the object's block holds that many bytes and the heap rounded it up by
// less than a granule or two; else the block's real size, which a test then reports.
inline long block_bytes(const void *x, long at_least)
{
    const auto n = static_cast<long>(malloc_usable_size(const_cast<void *>(x)));
    return n >= at_least && n < at_least + 32 ? at_least : n;
}

}  // namespace ruvtest
