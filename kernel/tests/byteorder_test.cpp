// Byte order, four-character types, binary data kept in dictionaries as text, bit
// ranges, 80-bit extended floats, posting a dictionary as JSON, and symbol objects.
#include "ruv/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_json.h"

namespace {

using ruvtest::json_text;

// Two lower-case digits per byte, zero-padded, so n bytes give 2n characters and a byte order
// shows by reading left to right: {0, 15} gives "000f".
std::string hex(const unsigned char *bytes, size_t n)
{
    std::string s;
    // Room for two digits and the terminator that snprintf writes.
    char buf[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(buf, sizeof buf, "%02x", bytes[i]);
        s += buf;
    }
    return s;
}

// The text stored for the data under "blob", or "" when there is none.
std::string encodedText(const std::vector<unsigned char> &data)
{
    // Any step that fails leaves the text empty, so a caller expecting characters sees a mismatch
    // and not a crash.
    dictionary *d = dictionary_new();
    std::string text;
    if (binarydata_appendtodictionary(data.data(), static_cast<long>(data.size()), gensym("blob"),
                                      gensym("bytes"), d) == 0) {
        // Read the array itself: the dictionary's atom getters turn strings into symbols.
        object *a = nullptr;
        long ac = 0;
        atom *av = nullptr;
        // The data is kept as three atoms: its length in bytes, a symbol for its type, and a
        // string object with the encoded characters.
        if (dictionary_getatomarray(d, gensym("blob"), &a) == 0 &&
            atomarray_getatoms(reinterpret_cast<atomarray *>(a), &ac, &av) == 0 && ac == 3 &&
            atomisstring(&av[2]))
            text = string_getptr(static_cast<string *>(atom_getobj(&av[2])));
    }
    // The text has been copied into a std::string by now, so freeing the dictionary and what it
    // holds cannot leave the result dangling.
    object_free(d);
    return text;
}

}  // namespace

TEST(ByteOrder, SwapsReverseTheBytesInPlace)
{
    unsigned char four[4] = {1, 2, 3, 4};
    byteorder_swap_pointer_32(four);
    EXPECT_EQ(hex(four, 4), "04030201");
    unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    byteorder_swap_pointer_64(eight);
    EXPECT_EQ(hex(eight, 8), "0807060504030201");
    // Swapping the same eight bytes a second time restores their first order.
    byteorder_swap_pointer_64(eight);
    EXPECT_EQ(hex(eight, 8), "0102030405060708");
}

// Names shorter than four characters are filled with spaces on the right, longer ones are cut
// ("YAMLX" gives 'YAML'), and an empty or null symbol gives 'TEXT'.
TEST(ByteOrder, Sym2TypeFillsWithSpacesAndDefaultsToText)
{
    const struct {
        const char *name;
        uint32_t code;
    } cases[] = {
        {"ab", RUV_FOURCC('a', 'b', ' ', ' ')},   {"", RUV_FOURCC('T', 'E', 'X', 'T')},
        {"JSON", RUV_FOURCC('J', 'S', 'O', 'N')}, {"YAMLX", RUV_FOURCC('Y', 'A', 'M', 'L')},
        {"a", RUV_FOURCC('a', ' ', ' ', ' ')},
    };
    for (const auto &c : cases) EXPECT_EQ(sym2type(gensym(c.name)), c.code) << c.name;
    EXPECT_EQ(sym2type(nullptr), RUV_FOURCC('T', 'E', 'X', 'T'));
}

// Bits are taken from the low end of the first byte upwards, and a last group short of six is
// filled with zeros. For 'a', 'b', 'c' (0x61, 0x62, 0x63) the groups are 33, 9, 54 and 24, written
// "gI1X". A single byte 1 gives groups 1 and 0, written "A.", so the stored length is needed to
// know where the data ends.
TEST(BinaryData, EncodesSixBitsPerCharacterLeastSignificantFirst)
{
    const struct {
        std::vector<unsigned char> data;
        const char *text;
    } cases[] = {
        {{1}, "A."},
        {{0}, ".."},
        {{255, 255, 255}, "++++"},
        {{'a', 'b', 'c'}, "gI1X"},
    };
    for (const auto &c : cases) EXPECT_EQ(encodedText(c.data), c.text);
}

TEST(BinaryData, DecodingGivesTheDataBack)
{
    // Three bytes fill four characters exactly, so the sizes cover lengths that leave one, two and
    // no bytes over a multiple of three.
    for (size_t n : {1u, 2u, 3u, 4u, 5u, 17u, 256u}) {
        std::vector<unsigned char> data(n);
        // The factor 37 is odd, so the values do not repeat within 256 bytes and the largest size
        // holds every byte value once.
        for (size_t i = 0; i < n; i++) data[i] = static_cast<unsigned char>(i * 37 + 11);
        dictionary *d = dictionary_new();
        ASSERT_EQ(binarydata_appendtodictionary(data.data(), static_cast<long>(n), gensym("blob"),
                                                gensym("image"), d),
                  0);
        object *a = nullptr;
        ASSERT_EQ(dictionary_getatomarray(d, gensym("blob"), &a), 0);
        char *out = nullptr;
        long length = 0;
        symbol *kind = nullptr;
        ASSERT_EQ(atomarray_decodebinarydata(reinterpret_cast<atomarray *>(a), &out, &length, &kind), 0);
        ASSERT_EQ(length, static_cast<long>(n));
        EXPECT_EQ(std::memcmp(out, data.data(), n), 0) << n;
        EXPECT_EQ(kind, gensym("image"));
        // The decoded buffer belongs to the caller and is freed apart from the dictionary.
        sysmem_freeptr(out);
        object_free(d);
    }
}

TEST(BinaryData, MalformedArraysAreRefusedWithoutABuffer)
{
    // Two characters are the right number for one byte, so the '*', which is no character of the
    // encoding, is what gets this array refused.
    string *bad = string_new("A*");
    atom av[3];
    atom_setlong(&av[0], 1);
    atom_setsym(&av[1], gensym("bytes"));
    atom_setobj(&av[2], bad);
    atomarray *a = atomarray_new(3, av);
    // The string is shared by several arrays below, but this is the one told to free its children;
    // it is therefore freed last, while the others merely refer to the string.
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    // The outputs start with values a refusal must overwrite, so the checks below show that they
    // are reset and not just left alone.
    char *out = reinterpret_cast<char *>(1);
    long length = 7;
    symbol *kind = gensym("x");
    EXPECT_EQ(atomarray_decodebinarydata(a, &out, &length, &kind), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(kind, nullptr);

    // Too few atoms, a length that is not positive, no string object.
    atom two[2] = {av[0], av[1]};
    atomarray *shortArray = atomarray_new(2, two);
    EXPECT_EQ(atomarray_decodebinarydata(shortArray, &out, &length, &kind), -1);
    atom zero[3] = {av[0], av[1], av[2]};
    atom_setlong(&zero[0], 0);
    atomarray *zeroLength = atomarray_new(3, zero);
    EXPECT_EQ(atomarray_decodebinarydata(zeroLength, &out, &length, &kind), -1);
    // The type symbol stands where the string object belongs.
    atom nostring[3] = {av[0], av[1], av[1]};
    atomarray *noString = atomarray_new(3, nostring);
    EXPECT_EQ(atomarray_decodebinarydata(noString, &out, &length, &kind), -1);
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, &out, &length, &kind), -1);
    EXPECT_EQ(out, nullptr);
    object_free(shortArray);
    object_free(zeroLength);
    object_free(noString);
    object_free(a);
}

// Bits are numbered from the least significant bit of the first byte, and a range may run on into
// the next byte.
TEST(BitRange, ReadsAndWritesAcrossByteBoundaries)
{
    unsigned char data[3] = {0, 0, 0};
    // Bits 6 to 11 are set: the top two of byte 0 (0xc0) and the low four of byte 1 (0x0f).
    setBitRange(data, 3, 6, 6, 0x3f);
    EXPECT_EQ(hex(data, 3), "c00f00");
    EXPECT_EQ(getBitRange(data, 3, 6, 6), 0x3f);
    // Bits 5, 6 and 7 hold 0, 1 and 1, and the first bit read is the lowest of the result, which
    // makes 6.
    EXPECT_EQ(getBitRange(data, 3, 5, 3), 0x6);
    // Clears bit 7 of byte 0 and bit 0 of byte 1, so 0xc0 becomes 0x40 and 0x0f becomes 0x0e, with
    // the neighbouring bits kept.
    setBitRange(data, 3, 7, 2, 0);
    EXPECT_EQ(hex(data, 3), "400e00");
    // Past the end: written bits dropped, read bits 0.
    setBitRange(data, 3, 20, 8, 0xff);
    EXPECT_EQ(hex(data, 3), "400ef0");
    EXPECT_EQ(getBitRange(data, 3, 20, 8), 0x0f);
    EXPECT_EQ(getBitRange(data, 3, 0, 0), 0);
}

// The ten bytes are big-endian: sign and 15-bit exponent biased by 16383, then a 64-bit
// significand whose leading 1 is stored. 44100 is 0xAC44, with its top bit worth 2 to the 15th, so
// the exponent is 16383 + 15 = 0x400e and the significand starts with ac44. Zero is all zero
// bytes.
TEST(Extended80, Table)
{
    const struct {
        double value;
        const char *bytes;
    } cases[] = {
        {44100.0, "400eac44000000000000"}, {1.0, "3fff8000000000000000"},  {0.0, "00000000000000000000"},
        {-2.0, "c0008000000000000000"},    {0.75, "3ffec000000000000000"}, {48000.0, "400ebb80000000000000"},
    };
    for (const auto &c : cases) {
        unsigned char out[10];
        double_to_ieee_80(reinterpret_cast<char *>(out), c.value);
        EXPECT_EQ(hex(out, 10), c.bytes) << c.value;
    }
}

TEST(PostDictionaryText, PostsTheWritersTextAsOneRow)
{
    dictionary *d = dictionary_new();
    // The percent signs must come out as they are; text used as a format string would be changed
    // here.
    dictionary_appendsym(d, gensym("percent"), gensym("100%s%d"));
    std::string expected = json_text(d);
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();

    ConsoleCapture cap;
    postdictionary(d);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{expected});
    object_free(d);
}

TEST(SymObject, MatchFindsTheObjectOfTheSameSymbolOnly)
{
    linklist *list = linklist_new();
    t_symobject *a = symobject_new(gensym("alpha"));
    t_symobject *b = symobject_new(gensym("beta"));
    t_symobject *none = symobject_new(nullptr);
    ASSERT_TRUE(a && b && none);
    // A null symbol is stored as the empty symbol, so sym can be read without a null check.
    EXPECT_EQ(none->sym, ps_);
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(object_classname(a), gensym("symobject"));
    linklist_append(list, a);
    linklist_append(list, b);
    void *found = nullptr;
    linklist_findfirst(list, &found, symobject_linklist_match, gensym("beta"));
    EXPECT_EQ(found, b);
    // Cleared so that the b found before cannot pass for the result of a search that matches
    // nothing.
    found = nullptr;
    linklist_findfirst(list, &found, symobject_linklist_match, gensym("gamma"));
    EXPECT_EQ(found, nullptr);
    // Made by name too.
    atom arg;
    atom_setsym(&arg, gensym("delta"));
    auto *byName =
        static_cast<t_symobject *>(object_new_typed(gensym("nobox"), gensym("symobject"), 1, &arg));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->sym, gensym("delta"));
    // This object and none were not appended to the list, so each is freed by itself; a and b are
    // left to the list.
    object_free(byName);
    object_free(list);
    object_free(none);
}
