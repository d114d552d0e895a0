// Binary data in dictionaries: bytes turned into a 64-character text (six bits per
// character, least significant bit first) so that they survive a JSON document, kept
// under a key as the atoms length, kind and a string object; and the bit-range access
// the coding is made of.
#include <cstdint>
#include <mutex>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/byteorder.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

const char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
static_assert(sizeof kAlphabet == 65, "64 characters");

unsigned char g_decode[256];
std::once_flag g_decode_once;

void build_decoding_table()
{
    for (unsigned char &v : g_decode) v = 255;
    for (int i = 0; i < 64; i++)
        g_decode[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
}

// Bit positions are ints, so the data is bounded to what they can address.
constexpr long kMaxBytes = INT32_MAX / 8 - 1;

// Characters needed for length bytes.
long encoded_length(long length)
{
    return (8 * length + 5) / 6;
}

}  // namespace

int getBitRange(const unsigned char *data, long length, int start, int count)
{
    if (!data || count <= 0 || start < 0) return 0;
    if (count > 32) count = 32;
    uint32_t value = 0;
    for (int i = 0; i < count; i++) {
        long bit = static_cast<long>(start) + i;
        long byte = bit / 8;
        if (byte >= length) break;
        if ((data[byte] >> (bit % 8)) & 1) value |= (uint32_t)1 << i;
    }
    return static_cast<int>(value);
}

void setBitRange(unsigned char *data, long length, int start, int count, int value)
{
    if (!data || count <= 0 || start < 0) return;
    if (count > 32) count = 32;
    for (int i = 0; i < count; i++) {
        long bit = static_cast<long>(start) + i;
        long byte = bit / 8;
        if (byte >= length) break;
        auto mask = static_cast<unsigned char>(1u << (bit % 8));
        if ((static_cast<uint32_t>(value) >> i) & 1)
            data[byte] |= mask;
        else
            data[byte] &= static_cast<unsigned char>(~mask);
    }
}

void atomarray_initdecodingtable(void)
{
    std::call_once(g_decode_once, build_decoding_table);
}

ruv_err binarydata_appendtodictionary(const void *data, long length, symbol *key, symbol *kind, dictionary *d)
{
    if (!data || length <= 0 || !key || !d) return RUV_ERR_GENERIC;
    if (length > kMaxBytes) return RUV_ERR_GENERIC;
    long chars = encoded_length(length);
    auto *text = static_cast<char *>(sysmem_newptr(chars + 1));
    if (!text) return RUV_ERR_GENERIC;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (long i = 0; i < chars; i++)
        text[i] = kAlphabet[getBitRange(bytes, length, static_cast<int>(i * 6), 6)];
    text[chars] = 0;

    string *s = string_new(nullptr);
    if (!s) {
        sysmem_freeptr(text);
        return RUV_ERR_GENERIC;
    }
    string_setptr(s, text);
    atom av[3];
    atom_setlong(&av[0], length);
    atom_setsym(&av[1], kind ? kind : ps_);
    atom_setobj(&av[2], s);
    atomarray *a = atomarray_new(3, av);
    if (!a || atomarray_getsize(a) != 3) {
        if (a) object_free(a);
        object_free(s);
        return RUV_ERR_GENERIC;
    }
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    if (dictionary_appendatomarray(d, key, reinterpret_cast<object *>(a)) != RUV_ERR_NONE) {
        object_free(a);
        return RUV_ERR_GENERIC;
    }
    return RUV_ERR_NONE;
}

ruv_err atomarray_decodebinarydata(atomarray *a, char **data, long *length, symbol **kind)
{
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (kind) *kind = nullptr;
    if (!a || !data || !length || !kind || object_isnogood(a)) return RUV_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    if (atomarray_getatoms(a, &ac, &av) != RUV_ERR_NONE || ac < 3) return RUV_ERR_GENERIC;
    atom_long n = atom_getlong(&av[0]);
    if (n <= 0 || n > kMaxBytes) return RUV_ERR_GENERIC;
    void *holder = atom_gettype(&av[2]) == atomtype_obj ? atom_getobj(&av[2]) : nullptr;
    if (!holder || object_isnogood(holder) || !atomisstring(&av[2])) return RUV_ERR_GENERIC;
    const char *text = string_getptr(static_cast<string *>(holder));
    if (!text) return RUV_ERR_GENERIC;

    atomarray_initdecodingtable();
    auto *out = static_cast<unsigned char *>(sysmem_newptrclear(static_cast<long>(n)));
    if (!out) return RUV_ERR_GENERIC;
    for (long i = 0; text[i]; i++) {
        unsigned char v = g_decode[static_cast<unsigned char>(text[i])];
        if (v == 255) {
            sysmem_freeptr(out);
            return RUV_ERR_GENERIC;
        }
        // Characters past the data only carry bits that are dropped.
        if (i * 6 < n * 8) setBitRange(out, static_cast<long>(n), static_cast<int>(i * 6), 6, v);
    }
    *data = reinterpret_cast<char *>(out);
    *length = static_cast<long>(n);
    *kind = atom_getsym(&av[1]);
    return RUV_ERR_NONE;
}
