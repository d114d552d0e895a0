// Byte order: swapping 32- and 64-bit values in place, the host's order, and the
// four-character type code of a symbol.
#include "ruv/byteorder.h"

#include <bit>
#include <cstring>

#include "ruv/symbol.h"

void byteorder_swap_pointer_32(void *p)
{
    if (!p) return;
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

void byteorder_swap_pointer_64(void *p)
{
    if (!p) return;
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

long byteorder_host_is_little(void)
{
    return std::endian::native == std::endian::little;
}

uint32_t sym2type(symbol *s)
{
    if (!s || !s->name || !s->name[0]) return RUV_FOURCC('T', 'E', 'X', 'T');
    uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        unsigned char c = ' ';
        if (!ended) {
            c = static_cast<unsigned char>(s->name[i]);
            if (!c) {
                ended = true;
                c = ' ';
            }
        }
        code = (code << 8) | c;
    }
    return code;
}
