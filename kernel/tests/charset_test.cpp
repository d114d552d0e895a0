// Tests of character sets and text encodings: conversions between the named
// encodings (and their errors), the Mac Roman conversions, UTF-8 validation,
// detection, counting and offsets, URL encoding, UTF-16 and normalisation form C,
// MD5 and base 64.
#include "ruv/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Copies by length, so zero bytes inside the result or at its end are kept for comparison, then
// frees the buffer. The pointer must not be null, which is why callers check the conversion first.
std::string take(char *p, long n)
{
    std::string s(p, (size_t)n);
    sysmem_freeptr(p);
    return s;
}

// ---------------------------------------------------------------------------
// Conversions

struct ConvertCase {
    const char *from;
    // A std::string and not a C string, since UTF-16 text has zero bytes in it.
    std::string text;
    const char *to;
    std::string expected;  // with the appended zero byte
};

TEST(CharsetConvert, EncodingsTable)
{
    // Expected texts holding zeros are built with an explicit length, as the constructor without
    // one would stop at the first zero. Plain "utf-16" comes out big-endian and without a byte
    // order mark. In big-endian form the last byte is 0xE9 and gets a zero after it; in
    // little-endian form it is already zero, so the result stays at four bytes.
    const ConvertCase cases[] = {
        {"utf-8", "h\xC3\xA9", "utf-16be", std::string("\0h\0\xE9\0", 5)},
        {"utf-8", "h\xC3\xA9", "utf-16", std::string("\0h\0\xE9\0", 5)},
        // Only a last byte that is not zero gets a zero byte after it.
        {"utf-8", "h\xC3\xA9", "utf-16le", std::string("h\0\xE9\0", 4)},
        {"utf-16le", std::string("h\0\xAC\x20", 4), "utf-8", std::string("h\xE2\x82\xAC\0", 5)},
        {"utf-16be", std::string("\xD8\x3D\xDE\x00", 4), "utf-8", std::string("\xF0\x9F\x98\x80\0", 5)},
        {"iso-8859-1", "caf\xE9", "utf-8", std::string("caf\xC3\xA9\0", 6)},
        {"utf-8", "caf\xC3\xA9", "iso-8859-1", std::string("caf\xE9\0", 5)},
        {"macroman", "\x8E", "utf-8", std::string("\xC3\xA9\0", 3)},
        {"utf-8", "\xC3\xA9", "macroman", std::string("\x8E\0", 2)},
        {"us-ascii", "plain", "utf-8", std::string("plain\0", 6)},
        {"ms-ansi", "\x80", "utf-8", std::string("\xE2\x82\xAC\0", 4)},
        {"shift_jis", "\x82\xA0", "utf-8", std::string("\xE3\x81\x82\0", 4)},
        // A result that already ends in a zero byte gets none more.
        {"utf-8", std::string("ab\0", 3), "utf-8", std::string("ab\0", 3)},
    };
    for (const ConvertCase &c : cases) {
        char *out = nullptr;
        long n = -1;
        // Ends the test on failure, before take could read through a null pointer.
        ASSERT_EQ(charset_convert(gensym(c.from), c.text.data(), (long)c.text.size(), gensym(c.to), &out, &n),
                  0)
            << c.from << " -> " << c.to;
        EXPECT_EQ(take(out, n), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(CharsetConvert, ConverterObjectAndItsConvertMethod)
{
    auto *x = static_cast<object *>(
        object_new(gensym("nobox"), gensym("charset_converter"), gensym("macroman"), gensym("utf-8")));
    ASSERT_NE(x, nullptr);
    char *out = nullptr;
    long n = 0;
    // The method hands its error code back as a pointer-sized value, hence the cast before
    // comparing with 0. Two Mac Roman bytes become two characters of two bytes each.
    void *r = object_method(x, gensym("convert"), "\x8E\x8E", 2L, &out, &n);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), 0);
    EXPECT_EQ(take(out, n), "\xC3\xA9\xC3\xA9");  // no terminator added
    object_free(x);
}

// A converter that cannot be made gives null and one error; a conversion that fails gives -1, a
// null output and an error with the code of the cause.
TEST(CharsetConvert, ErrorsSaySo)
{
    ConsoleCapture cap;
    EXPECT_EQ(charset_converter_new(gensym("klingon"), gensym("utf-8")), nullptr);
    EXPECT_EQ(charset_converter_new(nullptr, gensym("utf-8")), nullptr);
    // A name that detection can return, but not an encoding to convert from.
    EXPECT_EQ(charset_converter_new(gensym("binary"), gensym("utf-8")), nullptr);

    charset_converter *x = charset_converter_new(gensym("utf-8"), gensym("us-ascii"));
    ASSERT_NE(x, nullptr);
    // Preset to something other than null, so that the check after the failed conversion proves
    // the output was cleared.
    char *out = reinterpret_cast<char *>(1);
    long n = 7;
    EXPECT_EQ(charset_converter_convert(x, "caf\xC3\xA9", 5, &out, &n), -1);  // not representable
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(charset_converter_convert(x, "abc", 0, &out, &n), -1);  // nothing to convert: no message
    object_free(x);
    x = charset_converter_new(gensym("utf-8"), gensym("utf-16le"));
    EXPECT_EQ(charset_converter_convert(x, "a\xFF", 2, &out, &n), -1);      // invalid input
    EXPECT_EQ(charset_converter_convert(x, "a\xE2\x82", 3, &out, &n), -1);  // cut short
    object_free(x);

    const std::string bad = "charset: could not create new converter (bad or no character set supplied)";
    // Three refused converters, then one message for each failed conversion in call order: the
    // character ASCII lacks, the invalid byte, and the sequence cut short. The empty input adds
    // none, so a message for it would break this list.
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              (std::vector<std::string>{bad, bad, bad, "charset: error 84 converting character encodings",
                                        "charset: error 84 converting character encodings",
                                        "charset: error 22 converting character encodings"}));
}

// The 15000 bytes of input are meant to outgrow a buffer of modest size, so the conversion has to
// carry on where it stopped without losing or repeating a character.
TEST(CharsetConvert, LongTextGrowsTheWorkingBuffer)
{
    std::string text;
    for (int i = 0; i < 5000; i++) text += "\xE2\x82\xAC";  // 3 bytes in, 4 out as UTF-16 with room to spare
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_convert(gensym("utf-8"), text.data(), (long)text.size(), gensym("utf-16le"), &out, &n),
              0);
    std::string result = take(out, n);
    // Each euro sign takes two bytes in UTF-16, 10000 together; the last byte is 0x20 and not
    // zero, so one zero byte is added.
    ASSERT_EQ(result.size(), 10001u);
    // The text starts with the first character itself, so no byte order mark was put before it.
    EXPECT_EQ(result.substr(0, 4), std::string("\xAC\x20\xAC\x20", 4));
}

TEST(CharsetMacRoman, BothWaysAndSymbols)
{
    long n = 0;
    // A length of -1 means the whole C string with its terminator: three letters, two bytes for
    // the accented one and the zero make six.
    char *utf8 = charset_macromantoutf8("caf\x8E", -1, &n);  // the terminator is part of the text
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8, (size_t)n), std::string("caf\xC3\xA9\0", 6));
    sysmem_freeptr(utf8);

    char *mac = charset_utf8tomacroman("\xC3\xA9t\xC3\xA9", 5, &n);
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(mac, "\x8Et\x8E");  // terminated although the length did not include one
    sysmem_freeptr(mac);

    // This symbol is valid UTF-8 already and comes back as the same symbol; converting it again
    // would turn each byte of the accented letter into a character of its own. The next one ends
    // in 0x8E, which cannot stand alone in UTF-8, so it is taken as Mac Roman.
    symbol *plain = gensym("already fine \xC3\xA9");
    EXPECT_EQ(charset_macromantoutf8_sym(plain), plain);
    EXPECT_EQ(charset_macromantoutf8_sym(gensym("caf\x8E")), gensym("caf\xC3\xA9"));
}

// ---------------------------------------------------------------------------
// UTF-8 validation, detection, counting

struct ValidCase {
    std::string bytes;
    long length;  // -1: up to the zero
    long valid;
    // Whether no byte is above 0x7F. It is reported apart from validity: "a", zero, "b" is not
    // valid but still ASCII.
    long ascii;
};

TEST(CharsetUtf8, Validation)
{
    // A zero is accepted as the last byte of the given length and refused before it. The limits
    // are tried from both sides: E0 9D 82 would be 0x742, which fits in two bytes and is refused,
    // while E0 A0 80 is 0x800, the first to need three. Literals are split after an escape where
    // the next letter is a hex digit, as "\xC3a" would be read as one escape.
    const ValidCase cases[] = {
        {"abc", -1, 1, 1},
        {"h\xC3\xA9", -1, 1, 0},
        {"\xE2\x82\xAC", 3, 1, 0},
        {"\xF0\x9F\x98\x80", 4, 1, 0},
        {"\xC3", -1, 0, 0},             // continuation missing
        {"\xC3\xA9", 1, 0, 0},          // continuation outside the length
        {"\xE2\x82", 2, 0, 0},          // cut short
        {"\xC0\x80", 2, 0, 0},          // not a lead byte
        {"\xF5\x80\x80\x80", 4, 0, 0},  // not a lead byte
        {"\x80", 1, 0, 0},              // stray continuation
        {"\xE0\x9D\x82", 3, 0, 0},      // overlong three-byte form
        {"\xE0\xA0\x80", 3, 1, 0},      // the first three-byte character
        {"\xED\xA0\x80", 3, 0, 0},      // a UTF-16 surrogate
        {"\xED\x9F\xBF", 3, 1, 0},      // the last character before the surrogates
        {"\xF0\x8F\xBF\xBF", 4, 0, 0},  // overlong four-byte form
        {"\xF4\x8F\xBF\xBF", 4, 1, 0},  // U+10FFFF
        {"\xF4\x90\x80\x80", 4, 0, 0},  // beyond U+10FFFF
        {"\xC3"
         "a",
         2, 0, 0},                          // not a continuation
        {std::string("a\0b", 3), 3, 0, 1},  // a zero inside the length
        {std::string("ab\0", 3), 3, 1, 1},  // a zero as the last byte
        {"", 0, 1, 1},
        // Longer texts, whose ASCII runs are read a word at a time.
        {"sixteen plain ch", 16, 1, 1},
        {std::string("eight by\0tes more", 18), 18, 0, 1},  // a zero in the second word
        {std::string("fifteen bytes..\0", 16), 16, 1, 1},   // a zero as the last byte
        {"seventeen bytes \xC3\xA9 then", 23, 1, 0},        // a character after two words
        {"nine byte\xC3", 10, 0, 0},                        // cut short after a word
        {"exactly eight\xE2\x82", 15, 0, 0},
        {"eight ok\x80 stray bytes", 21, 0, 0},  // a stray continuation starting a whole word
        {std::string("a zero \0\0 in the middle", 23), 23, 0, 1},
        // Words again after a character beyond ASCII.
        {"\xC3\xA9 then sixteen more ok", 23, 1, 0},
        {"\xC3\xA9 abcdefg\xE2\x82\xAC abcdefgh", 22, 1, 0},
        {"\xC3\xA9 eight by\x80 stray", 18, 0, 0},
        {std::string("\xC3\xA9 abcdefg\0ij", 13), 13, 0, 0},
        {std::string("\xC3\xA9 abcdefghi\0", 13), 13, 1, 0},
        {"\xC3\xA9 abcdefg\xE2\x82", 12, 0, 0},
    };
    for (const ValidCase &c : cases) {
        // Neither 0 nor 1, so the check shows that the flag is written for invalid texts as well.
        long ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.bytes.data(), c.length, &ascii), c.valid)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(ascii, c.ascii) << testing::PrintToString(c.bytes);
    }
}

struct DetectCase {
    std::string bytes;
    const char *encoding;
};

TEST(CharsetUtf8, Detection)
{
    // Every second byte is zero, as in UTF-16, but without a byte order mark the text counts as
    // binary.
    std::string utf16_no_mark;
    for (int i = 0; i < 22; i++) utf16_no_mark += std::string("A\0", 2);
    // Zeros next to letters in both orders, one zero first and one last, so neither byte order
    // fits the whole.
    std::string mixed_zeros = std::string("\0A", 2) + "some text" + std::string("B\0", 2);
    const DetectCase cases[] = {
        {"plain ascii", "utf-8"},
        {"caf\xC3\xA9", "utf-8"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         "utf-16le"},
        {std::string("\xFE\xFF\0A", 4), "utf-16be"},
        {"caf\x8E", "macroman"},
        {std::string("ab\0\0cd", 6), "binary"},
        {utf16_no_mark, "binary"},
        {mixed_zeros, "binary"},
    };
    // Valid UTF-8, plain ASCII included, is named first; text that is not valid and has no zeros,
    // such as "caf" with 0x8E, is taken as Mac Roman.
    for (const DetectCase &c : cases)
        EXPECT_EQ(charset_whichencoding(c.bytes.data(), (long)c.bytes.size(), nullptr), gensym(c.encoding))
            << testing::PrintToString(c.bytes);
}

struct CountCase {
    const char *text;
    long characters;
    // Bytes covered by the counted characters, without the terminating zero.
    long bytes;
};

// A malformed sequence still counts as a character, so counting moves on through any of these
// texts and stops at the zero.
TEST(CharsetUtf8, CountingCharacters)
{
    const CountCase cases[] = {
        {"\xE2\x82\xAC", 1, 3},      // euro sign
        {"\xF0\x9F\x98\x80", 1, 4},  // emoji
        {"\x80"
         "a",
         2, 2},  // a stray continuation byte is one character
        {"a\xC3\xA9\xE2\x82\xAC", 3, 6},
        {"\xE2\x82", 1, 2},  // cut short by the end: never past the zero
        {"", 0, 0},
    };
    for (const CountCase &c : cases) {
        long bytes = -1;
        EXPECT_EQ(charset_utf8_count(c.text, &bytes), c.characters) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

// Characters start at bytes 0, 1, 3 and 6, with the zero at 7. The byte distance has the sign of
// the move: two characters back from the end pass x (one byte) and the euro sign (three), giving
// -4.
TEST(CharsetUtf8, OffsetsForwardAndBack)
{
    const char *text = "a\xC3\xA9\xE2\x82\xACx";  // a, e acute, euro, x
    long bytes = 0;
    EXPECT_EQ(charset_utf8_offset(text, 2, &bytes), text + 3);
    EXPECT_EQ(bytes, 3);
    // More characters are asked for than there are; the result points at the zero and the distance
    // is what was really covered.
    EXPECT_EQ(charset_utf8_offset(text, 100, &bytes), text + 7);  // stops at the zero
    EXPECT_EQ(bytes, 7);
    EXPECT_EQ(charset_utf8_offset(text + 7, -2, &bytes), text + 3);
    EXPECT_EQ(bytes, -4);
    EXPECT_EQ(charset_utf8_offset(text + 3, -1, &bytes), text + 1);
    EXPECT_EQ(bytes, -2);
    const char *cut = "\xE2\x82";  // a sequence the end cuts short
    EXPECT_EQ(charset_utf8_offset(cut, 5, &bytes), cut + 2);
    EXPECT_EQ(bytes, 2);
}

struct UrlCase {
    const char *text;
    const char *encoded;
};

// Escapes use upper-case digits and work byte by byte, so an accented letter gives two of them.
// Characters that separate the parts of a URL, such as / ? & and =, pass unchanged, so this suits
// a whole URL and does not protect a value containing them.
TEST(CharsetUrl, EncodingTable)
{
    const UrlCase cases[] = {
        {"a b", "a%20b"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"path/to?x=1&y=2", "path/to?x=1&y=2"},
        {"!$&*+,-./;=?@_`09AZaz", "!$&*+,-./;=?@_`09AZaz"},
        {"\"#%'():<>[\\]^", "%22%23%25%27%28%29%3A%3C%3E%5B%5C%5D%5E"},
        {"{|}~", "%7B%7C%7D%7E"},
        {"tab\there\n", "tab%09here%0A"},
        {"", ""},
    };
    for (const UrlCase &c : cases) {
        // The function is given no buffer size, so the caller provides for the worst case: three
        // characters for each byte and the terminator. The 'x' filling means that the terminator
        // has to come from the function.
        std::vector<char> out(strlen(c.text) * 3 + 1, 'x');
        ASSERT_EQ(charset_urlencode(c.text, out.data()), 0);
        EXPECT_STREQ(out.data(), c.encoded) << c.text;
    }
    char out[4];
    EXPECT_EQ(charset_urlencode(nullptr, out), -1);
    EXPECT_EQ(charset_urlencode("a", nullptr), -1);
}

// ---------------------------------------------------------------------------
// UTF-16 and normalisation

std::vector<unicodeChar> units_of(unicodeChar *u, long n)
{
    std::vector<unicodeChar> v(u, u + n + 1);  // with the terminating zero
    sysmem_freeptr(u);
    return v;
}

TEST(CharsetUnicode, Utf8ToUtf16)
{
    ConsoleCapture cap;
    long n = -1;
    // The count is passed as a literal and not as n, because the arguments may be evaluated in
    // either order and n could be read before the conversion sets it.
    EXPECT_EQ(units_of(UTF8ToUnicode("h\xC3\xA9\xE2\x82\xAC", &n), 3),
              (std::vector<unicodeChar>{0x68, 0xE9, 0x20AC, 0}));
    EXPECT_EQ(n, 3);
    // A character beyond 0xFFFF becomes a surrogate pair, and the length counts units, so one
    // emoji gives 2.
    EXPECT_EQ(units_of(charset_utf8tounicode("\xF0\x9F\x98\x80", &n), 2),
              (std::vector<unicodeChar>{0xD83D, 0xDE00, 0}));
    EXPECT_TRUE(cap.texts().empty());
    // Bytes of invalid UTF-8 above 0x7F become "*", with one error.
    EXPECT_EQ(units_of(UTF8ToUnicode("a\xFF\xFE"
                                     "b",
                                     &n),
                       4),
              (std::vector<unicodeChar>{'a', '*', '*', 'b', 0}));
    EXPECT_EQ(n, 4);
    // Null gives an empty, terminated text that still has to be freed, and posts the same error as
    // invalid input.
    EXPECT_EQ(units_of(UTF8ToUnicode(nullptr, &n), 0), (std::vector<unicodeChar>{0}));
    EXPECT_EQ(n, 0);
    // One message for the text with two bad bytes and one for the null pointer; the valid texts
    // before them posted nothing.
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              (std::vector<std::string>{"Attempting to convert non UTF-8 characters",
                                        "Attempting to convert non UTF-8 characters"}));
}

struct Utf16Case {
    std::vector<unicodeChar> units;
    // Units to read, or 0 to read up to the zero unit.
    long count;
    std::string expected;
};

// The result is composed as well as converted: e followed by the combining acute accent U+0301
// becomes the single character U+00E9. A surrogate without its partner becomes U+FFFD, and the
// text after it is kept.
TEST(CharsetUnicode, Utf16ToUtf8InFormC)
{
    const Utf16Case cases[] = {
        {{'h', 'i', 0}, 2, "hi"},
        {{'h', 'i', 0, 'x'}, 0, "hi"},      // count 0: up to the zero unit
        {{'e', 0x0301, 0}, 2, "\xC3\xA9"},  // composed
        {{0x20AC, 0}, 1, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00, 0}, 2, "\xF0\x9F\x98\x80"},
        {{'a', 0xD800, 'b', 0},
         3,
         "a\xEF\xBF\xBD"
         "b"},  // an unpaired surrogate
    };
    for (const Utf16Case &c : cases) {
        long length = -1;
        char *text = UnicodeToUTF8(c.units.data(), c.count, &length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.expected);
        EXPECT_EQ(length, (long)c.expected.size());  // the text's length, not the buffer's room
        sysmem_freeptr(text);
    }
    long length = 0;
    // The third case again, two units that compose into one character, through the other name of
    // the conversion.
    char *text = charset_unicodetoutf8(cases[2].units.data(), 2, &length);
    EXPECT_STREQ(text, "\xC3\xA9");
    sysmem_freeptr(text);
}

// A return of 1 means that the text changed and the caller has a new buffer to free. A return of 0
// means that there is nothing to do, either because the text is in form C already or because it is
// not valid UTF-8, and the output is set to null.
TEST(CharsetUnicode, ConformToFormC)
{
    char *out = reinterpret_cast<char *>(1);
    long size = -1;
    EXPECT_EQ(ruvstring_conform("plain", 5, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ruvstring_conform("bad \xFF", 5, &out, &size), 0);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(ruvstring_conform("cafe\xCC\x81!", 7, &out, &size), 1);
    EXPECT_STREQ(out, "caf\xC3\xA9!");
    // The size is the room allotted and not the length of the text: three bytes for each unit and
    // a terminator give 16, while the text itself takes 6 bytes.
    EXPECT_EQ(size, 5 * 3 + 1);  // five normalised units
    sysmem_freeptr(out);
    // Only the first `length` bytes are read.
    ASSERT_EQ(ruvstring_conform("e\xCC\x81xyz", 3, &out, &size), 1);
    EXPECT_STREQ(out, "\xC3\xA9");
    sysmem_freeptr(out);

    // A and the combining ring U+030A compose into U+00C5; the count of 0 in the call means up to
    // the zero unit.
    const unicodeChar units[] = {'A', 0x030A, 0};
    ASSERT_EQ(ruvstring_conform_cfstring(units, 0, &out, &size), 1);
    EXPECT_STREQ(out, "\xC3\x85");
    sysmem_freeptr(out);
}

// ---------------------------------------------------------------------------
// MD5, SHA-256 and base 64

TEST(CharsetDigest, Md5AndSha256)
{
    using digest_fn = ruv_err (*)(const void *, long, char **);
    // One table serves both functions because they share a signature: data, length, and a new
    // zero-terminated string of lower-case hex digits that the caller frees.
    const struct {
        digest_fn fn;
        std::string data, digest;
    } cases[] = {
        {md5_hash, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {md5_hash, "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {sha256_hash, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {sha256_hash, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        ASSERT_EQ(c.fn(c.data.data(), (long)c.data.size(), &out), 0) << c.data;
        EXPECT_STREQ(out, c.digest.c_str());
        sysmem_freeptr(out);
    }
    char *out = nullptr;
    // A length of 0 is an error for MD5, whereas SHA-256 gives the digest of empty data, as its
    // first case in the table shows.
    EXPECT_EQ(md5_hash("abc", 0, &out), -1);
    for (digest_fn fn : {md5_hash, sha256_hash}) {
        EXPECT_EQ(fn(nullptr, 3, &out), -1);
        EXPECT_EQ(fn("abc", 3, nullptr), -1);
    }
}

TEST(CharsetBase64, Rfc4648Vectors)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[plain, encoded] : cases) {
        char *out = nullptr;
        long n = -1;
        ASSERT_EQ(b64_encode_nonl(plain, (long)strlen(plain), &out, &n), 0) << plain;
        EXPECT_STREQ(out, encoded);
        // When encoding, the reported size includes the terminator: "Zg==" gives 5. When decoding
        // it is the number of data bytes alone, so it can be used below to build the string.
        EXPECT_EQ(n, (long)strlen(encoded) + 1);
        sysmem_freeptr(out);

        ASSERT_EQ(b64_unencode_nonl(encoded, (long)strlen(encoded), &out, &n), 0) << encoded;
        EXPECT_EQ(std::string(out, (size_t)n), plain);
        sysmem_freeptr(out);
    }
}

TEST(CharsetBase64, LongDataWithAndWithoutLineBreaks)
{
    std::string data(1000, '\0');
    // The values wrap around within a byte, so the data has zeros and bytes above 0x7F in it,
    // which a decoder working on C strings would lose.
    for (size_t i = 0; i < data.size(); i++) data[i] = (char)(i * 31);
    char *flat = nullptr, *broken = nullptr, *back = nullptr;
    long flatn = 0, brokenn = 0, backn = 0;
    ASSERT_EQ(b64_encode_nonl(data.data(), (long)data.size(), &flat, &flatn), 0);
    EXPECT_EQ(strchr(flat, '\n'), nullptr);
    // 1000 bytes make 334 groups of three, the last one padded, so 1336 characters and the
    // terminator.
    EXPECT_EQ(flatn, 1337);  // 4 * ceil(1000 / 3) + 1
    ASSERT_EQ(b64_doencode(data.data(), (long)data.size(), &broken, &brokenn, 1), 0);
    // The last argument turns line breaks on, and the first comes after 64 characters.
    EXPECT_EQ(broken[64], '\n');

    // One less than the reported size, since the terminator is not part of the encoded text.
    ASSERT_EQ(b64_unencode_nonl(flat, flatn - 1, &back, &backn), 0);
    EXPECT_EQ(std::string(back, (size_t)backn), data);
    sysmem_freeptr(back);
    ASSERT_EQ(b64_dounencode(broken, brokenn - 1, &back, &backn, 1), 0);
    EXPECT_EQ(std::string(back, (size_t)backn), data);
    sysmem_freeptr(back);
    // Line breaks are not base 64 where none are allowed.
    EXPECT_EQ(b64_unencode_nonl(broken, brokenn - 1, &back, &backn), -1);
    sysmem_freeptr(flat);
    sysmem_freeptr(broken);
}

// In order: a character outside the alphabet, two texts whose length is not a multiple of four, a
// group with a single character (six bits, too few for a byte), padding before a character, and
// more text after the padding has ended the data.
TEST(CharsetBase64, DamagedTextIsRefused)
{
    const char *cases[] = {"Zm9v!", "Zm9", "Zg=", "Z===", "Zm=v", "Zm9vYg==Zg=="};
    for (const char *text : cases) {
        // Preset so that the check below shows a refusal setting the output to null, which leaves
        // the caller nothing to free.
        char *out = reinterpret_cast<char *>(1);
        long n = -1;
        EXPECT_EQ(b64_unencode_nonl(text, (long)strlen(text), &out, &n), -1) << text;
        EXPECT_EQ(out, nullptr) << text;
    }
}

}  // namespace
