// The compact box ids: telling the ids of the form "obj-N" from the others and making
// the text or the symbol of either back.
#include "patcher/boxes/box_id.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kernel/containers/dictionary_internal.h"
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
    if (!text || text[0] != 'o' || text[1] != 'b' || text[2] != 'j' || text[3] != '-') return false;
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

BoxIdKey boxid_key_of_peek(dictionary *d, symbol *key, const DictionaryPeek &found)
{
    switch (found.kind) {
        case PeekKind::Missing:
            return 0;
        case PeekKind::String:
            return boxid_key_of_text(found.text);
        case PeekKind::Plain:
            // As the symbol getter reads it: a symbol, or no id.
            if (found.value->type != atomtype_sym) return 0;
            return boxid_key_of(found.value->value.v_sym ? found.value->value.v_sym : gensym(""));
        case PeekKind::Mixed:
            break;
    }
    return boxid_key_of_entry(d, key);
}

const char *boxid_text(BoxIdKey k, char *buf, size_t size)
{
    if (!k) return "";
    if (!boxid_is_number(k)) return reinterpret_cast<symbol *>(k)->name;
    // Written by hand: saving asks for every box's id, and a formatted print costs
    // as much as the symbol table's look-up.
    char digits[24];
    size_t n = 0;
    for (uint64_t v = k >> 1; n == 0 || v; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    if (size < n + 5) return "";
    std::memcpy(buf, "obj-", 4);
    for (size_t i = 0; i < n; ++i) buf[4 + i] = digits[n - 1 - i];
    buf[4 + n] = '\0';
    return buf;
}

symbol *boxid_symbol(BoxIdKey k)
{
    if (!boxid_is_number(k)) return reinterpret_cast<symbol *>(k);
    char text[32];
    return gensym(boxid_text(k, text, sizeof text));
}

namespace {

// The box's field is read and written whole: a box asked for its id on two threads
// at once keeps one of the equal symbols.
BoxIdKey held(const jbox *b)
{
    return std::atomic_ref<const uintptr_t>(b->idkey).load(std::memory_order_relaxed);
}

}  // namespace

BoxIdKey jbox_idkey(const jbox *b)
{
    const BoxIdKey k = held(b);
    return boxid_is_number(k) ? k : boxid_key_of(reinterpret_cast<symbol *>(k));
}

symbol *jbox_idsymbol(jbox *b)
{
    const BoxIdKey k = held(b);
    symbol *s = boxid_symbol(k);
    if (s && boxid_is_number(k))
        std::atomic_ref<uintptr_t>(b->idkey).store(reinterpret_cast<BoxIdKey>(s), std::memory_order_relaxed);
    return s;
}

const char *jbox_idtext(const jbox *b, char *buf, size_t size)
{
    return boxid_text(held(b), buf, size);
}
