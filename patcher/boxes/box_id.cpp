// The compact box ids: telling the ids of the form "obj-N" from the others and making
// the text or the symbol of either back.
#include "patcher/boxes/box_id.h"

#include <cstdio>
#include <cstring>

#include "ruv/dictionary.h"
#include "ruv/symbol.h"

namespace {

// Numbers of up to 18 digits fit the key with room to spare; an id of a larger number
// stays a symbol, whichever way it is made.
constexpr size_t kMaxDigits = 18;
constexpr uint64_t kNumberLimit = 1000000000000000000ULL;

// True with the number for "obj-N" written as the number's own decimal form (no sign,
// no leading zero), so that the text made back from the number is the text given.
bool number_of(const char *text, uint64_t *n)
{
    if (!text || std::strncmp(text, "obj-", 4) != 0) return false;
    const char *digits = text + 4;
    size_t count = 0;
    uint64_t value = 0;
    for (; digits[count]; ++count) {
        const char c = digits[count];
        if (c < '0' || c > '9' || count == kMaxDigits) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (count == 0 || (digits[0] == '0' && count > 1)) return false;
    *n = value;
    return value < kNumberLimit;
}

}  // namespace

BoxIdKey boxid_key_of_number(uint64_t n)
{
    if (n < kNumberLimit) return static_cast<BoxIdKey>(n << 1 | 1);
    char text[32];
    std::snprintf(text, sizeof text, "obj-%llu", static_cast<unsigned long long>(n));
    return reinterpret_cast<BoxIdKey>(gensym(text));
}

BoxIdKey boxid_key_of_text(const char *text)
{
    uint64_t n = 0;
    if (number_of(text, &n)) return static_cast<BoxIdKey>(n << 1 | 1);
    return reinterpret_cast<BoxIdKey>(gensym(text ? text : ""));
}

BoxIdKey boxid_key_of(symbol *id)
{
    if (!id) return 0;
    uint64_t n = 0;
    if (number_of(id->name, &n)) return static_cast<BoxIdKey>(n << 1 | 1);
    return reinterpret_cast<BoxIdKey>(id);
}

BoxIdKey boxid_key_of_entry(dictionary *d, symbol *key)
{
    if (!d || !key) return 0;
    if (dictionary_entryisstring(d, key)) {
        const char *text = nullptr;
        return dictionary_getstring(d, key, &text) == RUV_ERR_NONE ? boxid_key_of_text(text) : 0;
    }
    symbol *id = nullptr;
    return dictionary_getsym(d, key, &id) == RUV_ERR_NONE ? boxid_key_of(id) : 0;
}

const char *boxid_text(BoxIdKey k, char *buf, size_t size)
{
    if (!k) return "";
    if (!boxid_is_number(k)) return reinterpret_cast<symbol *>(k)->name;
    std::snprintf(buf, size, "obj-%llu", static_cast<unsigned long long>(k >> 1));
    return buf;
}

symbol *boxid_symbol(BoxIdKey k)
{
    if (!boxid_is_number(k)) return reinterpret_cast<symbol *>(k);
    char text[32];
    return gensym(boxid_text(k, text, sizeof text));
}
