// Tests of the string helpers (bounded copies and prints, length-prefixed strings,
// case, brackets, codes, trailing zeros, quoting, LIKE escaping, versions,
// substitution), semantic versions, and the legacy font table with its re-encoding.
#include "ruv/strutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/fontinfo.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Takes ownership of a block, copies its text and frees it, so a result can be compared within one
// expression. A null pointer becomes "<null>", which gives a readable mismatch; building a
// std::string from null would be undefined.
std::string take(char *p)
{
    std::string s = p ? p : "<null>";
    sysmem_freeptr(p);
    return s;
}

// ---------------------------------------------------------------------------
// Bounded copies and prints

TEST(StringsBounded, CopyAlwaysTerminates)
{
    // The size counts the terminator: 4 leaves room for "abc" and a zero, and 1 for the zero
    // alone. The row with 100 is larger than dst itself, so the copy must stop at the end of the
    // source and not pad up to the size as strncpy does.
    struct Case {
        const char *src;
        long size;
        const char *expected;
    } cases[] = {
        {"abcdef", 1, ""},
        {"abcdef", 4, "abc"},
        {"abcdef", 7, "abcdef"},
        {"abcdef", 100, "abcdef"},
    };
    for (const Case &c : cases) {
        char dst[8];
        // Filling the buffer first means a missing terminator shows up as extra letters in the
        // comparison.
        memset(dst, 'x', sizeof dst);
        EXPECT_EQ(strncpy_zero(dst, c.src, c.size), dst);
        EXPECT_STREQ(dst, c.expected) << c.size;
    }
    char dst[4] = "old";
    // A zero size leaves no room even for a terminator, so the call answers null and writes
    // nothing. A null source is refused in the same way, and "old" survives both calls.
    EXPECT_EQ(strncpy_zero(dst, "new", 0), nullptr);
    EXPECT_EQ(strncpy_zero(dst, nullptr, 4), nullptr);
    EXPECT_STREQ(dst, "old");
}

TEST(StringsBounded, AppendKeepsWithinTheSize)
{
    // The size is that of the whole destination, not the room left or the number of characters to
    // add, as it would be for strncat. With "abc" and 5, one letter and the zero fit, giving
    // "abcd"; with 4 nothing can be added, and the call refuses instead of returning the text
    // unchanged.
    struct Case {
        const char *dst;
        const char *src;
        long size;
        const char *expected;  // null: refused
    } cases[] = {
        {"abc", "def", 5, "abcd"},     {"abc", "def", 7, "abcdef"},
        {"abc", "def", 100, "abcdef"}, {"abc", "def", 4, nullptr},  // already full
        {"abc", "def", 0, nullptr},    {"", "xyz", 3, "xy"},
    };
    for (const Case &c : cases) {
        char dst[16];
        strcpy(dst, c.dst);
        char *r = strncat_zero(dst, c.src, c.size);
        if (c.expected) {
            EXPECT_EQ(r, dst);
            EXPECT_STREQ(dst, c.expected) << c.size;
        } else {
            EXPECT_EQ(r, nullptr);
            EXPECT_STREQ(dst, c.dst) << c.size;
        }
    }
    // A destination without a terminator inside the size is full, and never read past it.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(strncat_zero(unterminated, "x", 4), nullptr);
}

TEST(StringsBounded, FormattedPrint)
{
    char buffer[6];
    memset(buffer, 'x', sizeof buffer);
    // The answer is the full length of the text, 8 for "hello 42", although only five characters
    // and a zero fit. An answer equal to or above the size therefore tells that the text was cut.
    EXPECT_EQ(snprintf_zero(buffer, sizeof buffer, "%s %d", "hello", 42), 8);
    EXPECT_STREQ(buffer, "hello");
    // With a size of zero the answer is 0 and not the length that would have been needed, and the
    // buffer keeps its earlier text.
    EXPECT_EQ(snprintf_zero(buffer, 0, "%s", "never"), 0);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(snprintf_zero(buffer, sizeof buffer, "%d", 7), 1);
    EXPECT_STREQ(buffer, "7");
}

TEST(StringsCopies, NewStringAndLengthPrefixedStrings)
{
    char *copy = newstr("a copy");
    EXPECT_STREQ(copy, "a copy");
    // The block is exactly the six characters and the terminator.
    EXPECT_EQ(sysmem_ptrsize(copy), 7);
    freestring(copy);

    unsigned char p[256];
    // The first byte holds the length and the characters follow it, so the comparison starts at p
    // + 1 and gives the count itself instead of relying on a terminator.
    ctopcpy(p, "pascal");
    EXPECT_EQ(p[0], 6);
    EXPECT_EQ(std::string((const char *)p + 1, 6), "pascal");
    char c[256];
    ptoccpy(c, p);
    EXPECT_STREQ(c, "pascal");
    unsigned char q[256];
    // The source comes first here, while ctopcpy and ptoccpy take the destination first. Seven
    // bytes are compared: the length byte and the six characters.
    pstrcpy(p, q);
    EXPECT_EQ(memcmp(p, q, 7), 0);

    std::string long_text(300, 'z');
    // One length byte cannot count past 255, so 300 letters are cut to 255. Converted back with a
    // terminator, they fill the 256 bytes of c exactly.
    ctopcpy(p, long_text.c_str());
    EXPECT_EQ(p[0], 255);
    ptoccpy(c, p);
    EXPECT_EQ(strlen(c), 255u);
}

// ---------------------------------------------------------------------------
// Case, brackets, codes, zeros

TEST(StringsSmall, AsciiCaseOnly)
{
    EXPECT_EQ(char_tolower('Q'), 'q');
    EXPECT_EQ(char_toupper('q'), 'Q');
    // '[' follows 'Z' and '{' follows 'z' in ASCII, so these two catch a range that runs one too
    // far.
    EXPECT_EQ(char_tolower('['), '[');
    EXPECT_EQ(char_toupper('{'), '{');
    EXPECT_EQ(char_tolower('\xC9'), '\xC9');
    // The last two bytes are one accented capital in UTF-8. They must pass through both calls
    // untouched, since changing a single byte of the pair would break the character.
    char text[] = "MiXeD 123 \xC3\x89";
    lower_string(text);
    EXPECT_STREQ(text, "mixed 123 \xC3\x89");
    upper_string(text);
    EXPECT_STREQ(text, "MIXED 123 \xC3\x89");
}

TEST(StringsSmall, Debracket)
{
    // Without a leading bracket the text is left as it is, even if it ends in one. With a leading
    // bracket the text is cut at the closing brackets of its end, so "[a][b]" keeps the inner pair
    // as "a][b". If no closing bracket exists, as in "[x", nothing is left.
    const std::pair<const char *, const char *> cases[] = {
        {"[[x]]", "x"}, {"[", ""}, {"[x", ""}, {"x]", "x]"}, {"[a][b]", "a][b"}, {"[]", ""}, {"", ""},
    };
    for (const auto &[in, out] : cases) {
        char text[16];
        strcpy(text, in);
        debracket(text);
        EXPECT_STREQ(text, out) << in;
    }
}

TEST(StringsSmall, FourCharacterCodes)
{
    const char *a = OSTypeString(FILETYPE_TEXT);
    // The first text has to be checked before the second call, because that call writes over the
    // same buffer and a then reads "iLaX" too.
    EXPECT_STREQ(a, "TEXT");
    const char *b = OSTypeString(RUV_FOURCC('i', 'L', 'a', 'X'));
    EXPECT_STREQ(b, "iLaX");
    EXPECT_EQ(a, b);  // one shared buffer
}

TEST(StringsSmall, TruncateZeros)
{
    // Zeros are cut from the end only when they follow a decimal point, and the point itself
    // stays: "100.000000" becomes "100." and still reads as a float.
    const std::pair<const char *, const char *> cases[] = {
        {"1.500000", "1.5"},  {"100.000000", "100."},
        {"0.000000", "0."},   {"-2.250", "-2.25"},
        {"100", "100"},        // no fraction: every zero counts
        {"1.5e10", "1.5e10"},  // an exponent's zeros count too
        {"0", "0"},           {"", ""},
    };
    for (const auto &[in, out] : cases) {
        char text[32];
        strcpy(text, in);
        truncate_zeros(text);
        EXPECT_STREQ(text, out) << in;
    }
}

// ---------------------------------------------------------------------------
// Quoting and escaping

TEST(StringsQuote, QuotestringQuotesOnlyTextsWithWhiteSpace)
{
    char spaced[] = "with blank";
    EXPECT_STREQ(quotestring(spaced), "\"with blank\"");
    char tabbed[] = "a\tb";
    EXPECT_STREQ(quotestring(tabbed), "\"a\tb\"");
    // When no quotes are needed the caller's own pointer comes back, not a copy. A caller can
    // therefore not assume that the result is separate from its argument.
    char bare[] = "noblank";
    EXPECT_EQ(quotestring(bare), bare);
    char empty[] = "";
    EXPECT_EQ(quotestring(empty), empty);
    char quoted[] = "\"already quoted\"";
    EXPECT_EQ(quotestring(quoted), quoted);
    char *own = quotestring(spaced);
    // The argument is now the function's earlier result. It already starts with a quote, so it
    // comes back as it is and is not quoted twice.
    EXPECT_EQ(quotestring(own), own);

    // White space past the first 2,045 characters does not count.
    std::string late(2045, 'x');
    // The blank sits at index 2045, just behind the part that is searched, so the text is returned
    // unquoted and uncut.
    late += " tail";
    EXPECT_EQ(quotestring(late.data()), late.data());
    // A long text is cut to 2,045 characters inside its quotes.
    std::string early = "a b" + std::string(3000, 'y');
    char *q = quotestring(early.data());
    // The 2,045 characters kept and the two quotes make 2,047, which leaves one byte of the buffer
    // for the terminator.
    ASSERT_EQ(strlen(q), (size_t)QUOTESTRING_BUFSIZE - 1);
    EXPECT_EQ(std::string(q), "\"" + early.substr(0, 2045) + "\"");
}

TEST(StringsQuote, QuotestringCopy)
{
    // With escaped set, the text always gets plain outer quotes. If it contains a blank, it also
    // gets an inner pair written with backslashes, so one pair is left after the outer one has
    // been read away. "ab" needs no inner pair and gains the outer one only.
    struct Case {
        const char *src;
        long escaped;
        const char *expected;
    } cases[] = {
        {"a b", 0, "\"a b\""},
        {"a b", 1, "\"\\\"a b\\\"\""},
        {"ab", 0, "ab"},
        {"ab", 1, "\"ab\""},
    };
    for (const Case &c : cases) {
        char dst[32];
        quotestring_copy(c.src, dst, c.escaped);
        EXPECT_STREQ(dst, c.expected) << c.src << " " << c.escaped;
    }
}

TEST(StringsQuote, SqlPatternEscaping)
{
    // A percent sign and an underscore are wildcards in a LIKE pattern; inside brackets each
    // stands for itself. Every one escaped adds two characters, so the seven of "50%_off" become
    // eleven. Single quotes are left as they are.
    EXPECT_EQ(take(sqlstring_escape("50%_off")), "50[%][_]off");
    EXPECT_EQ(take(sqlstring_escape("__")), "[_][_]");
    EXPECT_EQ(take(sqlstring_escape("plain 'text'")), "plain 'text'");
    EXPECT_EQ(take(sqlstring_escape("")), "");
}

// ---------------------------------------------------------------------------
// Versions

TEST(StringsVersion, VersioncmpAnswersOneWhenOlder)
{
    // The sign is the reverse of strcmp: 1 means that the first version is the older one. Parts
    // are compared as numbers, so 1.2.0 is older than 1.10.0 and beta.2 older than beta.11, and a
    // prerelease is older than its release. Zero stands for equal versions and also for a text
    // that does not parse, so it does not prove equality.
    struct Case {
        const char *a;
        const char *b;
        long expected;
    } cases[] = {
        {"1.2.0", "1.10.0", 1},
        {"1.10.0", "1.2.0", -1},
        {"2.0.0", "2.0.0", 0},
        {"1.0.0-alpha", "1.0.0", 1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", 1},
        {"1.0.0-beta.2", "1.0.0-beta.11", 1},
        {"1.0.0-rc.1", "1.0.0-beta", -1},
        {"0.9.9", "1.0.0-alpha", 1},
        {"1.0.0+build.5", "1.0.0+build.5", 0},
        {"1.2", "1.2.0", 0},  // does not parse
        {"bad", "1.0.0", 0},
        {"1.0.0-", "1.0.0", 0},
        {"1.0.0 ", "1.0.0", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(versioncmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StringsVersion, SemverParse)
{
    semver v{};
    // The prerelease runs from the hyphen to the plus sign and the metadata from there to the end;
    // neither separator is stored.
    ASSERT_EQ(semver_parse("12.3.45-beta.2+sha.5114f85", &v), 0);
    EXPECT_EQ(v.major, 12);
    EXPECT_EQ(v.minor, 3);
    EXPECT_EQ(v.patch, 45);
    EXPECT_STREQ(v.prerelease, "beta.2");
    EXPECT_STREQ(v.metadata, "sha.5114f85");
    const char *bad[] = {"", "1", "1.2.", "a.b.c", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3-a$", "-1.2.3"};
    for (const char *text : bad) EXPECT_EQ(semver_parse(text, &v), -1) << text;
    // A part longer than the record holds is refused, not cut.
    std::string long_pre = "1.0.0-" + std::string(SEMVER_PARTCHARS, 'a');
    // A part of exactly SEMVER_PARTCHARS letters is already too long.
    EXPECT_EQ(semver_parse(long_pre.c_str(), &v), -1);
}

// ---------------------------------------------------------------------------
// Substitution

TEST(StringsSubstitute, ReplacesEveryOccurrence)
{
    // The search goes from left to right and resumes behind each match, so "aaa" with "aa"
    // replaced gives "ba" and no overlapping match. Ignoring case covers accented letters too,
    // here a capital and a small one with different UTF-8 bytes, unlike the ASCII case helpers
    // above. An empty search text matches nothing and yields a plain copy.
    struct Case {
        const char *text;
        const char *find;
        const char *replace;
        long ignore_case;
        const char *expected;
    } cases[] = {
        {"hello world", "o", "0", 0, "hell0 w0rld"},
        {"aaa", "aa", "b", 0, "ba"},
        {"Hello HELLO hello", "hello", "bye", 0, "Hello HELLO bye"},
        {"Hello HELLO hello", "hello", "bye", 1, "bye bye bye"},
        {"\xC3\x89"
         "cole \xC3\xA9"
         "cole",
         "\xC3\xA9"
         "cole",
         "x", 1, "x x"},
        {"short", "s", "a longer part", 0, "a longer parthort"},
        {"unchanged", "zzz", "y", 1, "unchanged"},
        {"copy", "", "y", 0, "copy"},
        {"remove-all-dashes", "-", "", 0, "removealldashes"},
    };
    for (const Case &c : cases) {
        char *r = stringutils_substitute(c.text, c.find, c.replace, c.ignore_case);
        ASSERT_NE(r, nullptr);
        // The block fits the result exactly, whether the text grew or shrank. Its size has to be
        // read before take frees it.
        EXPECT_EQ(sysmem_ptrsize(r), (long)strlen(c.expected) + 1);
        EXPECT_EQ(take(r), c.expected) << c.text << " / " << c.find;
    }
    EXPECT_EQ(stringutils_substitute(nullptr, "a", "b", 0), nullptr);
}

TEST(StringsRetired, StayExported)
{
    // The capture has to exist before the calls, since the last check rests on none of them having
    // posted to the console.
    ConsoleCapture cap;
    EXPECT_EQ(rescopy(), -1);
    notify_free();
    inspector_open();
    EXPECT_EQ(fontinfo_getencoding(), 0);
    EXPECT_EQ(fontinfo_makefile(), 0);
    EXPECT_EQ(fontinfo_makecode(), 0);
    debug_printf("to the system log only %d", 1);
    EXPECT_TRUE(cap.texts().empty());
}

// ---------------------------------------------------------------------------
// The legacy font table

TEST(FontTable, NumbersToNames)
{
    fontinfo_init();
    fontinfo_init();  // once only
    // Several numbers may share one name, and a number the table lacks, a negative one included,
    // falls back to Arial. The answer is therefore a usable name in each of these cases and does
    // not tell whether the number was known.
    const std::pair<short, const char *> cases[] = {
        {3, "Geneva"},
        {0, "Arial"},
        {2, "Times New Roman"},
        {7, "Times New Roman"},  // inside a row of several numbers
        {60, "Arial"},
        {132, "MS Sans Serif"},
        {23, "Symbol"},
        {142, "@Arial Unicode MS"},
        {251, "Modern No. 20"},
        {315, "WST_Span"},
        {12077, "Arial Black"},
        {316, "Arial"},  // not in the table
        {-5, "Arial"},
    };
    for (const auto &[number, name] : cases) EXPECT_EQ(fontinfo_getname(number), gensym(name)) << number;
}

TEST(FontTable, NamesToTheLastNumber)
{
    fontinfo_init();
    // Names are matched without regard to case, and a name with several numbers gives its last
    // one. Going from number to name and back may thus change the number: 0 gives Arial, and Arial
    // gives 139. An unknown name answers -1, with no fallback as there is for numbers.
    const std::pair<const char *, short> cases[] = {
        {"arial", 139},           {"ARIAL", 139},       {"ArIaL", 139},
        {"Times New Roman", 140}, {"courier new", 141}, {"Baskerville Old Face", 152},
        {"wingdings", 24},        {"ms serif", 130},    {"MS Sans Serif", 133},
        {"arial black", 12077},   {"geneva", 3},        {"Wide Latin", 307},
        {"courier", 134},         {"no such font", -1},
    };
    for (const auto &[name, number] : cases) EXPECT_EQ(fontinfo_getnumber(name), number) << name;
    EXPECT_EQ(fontinfo_getnumber(nullptr), -1);
}

TEST(FontTable, AddReplacesAndRefusesLongNames)
{
    fontinfo_init();
    // The test takes nothing out of the table again, so it uses 20000 and 20001, which the lookups
    // in the tests above do not ask for.
    fontinfo_add(nullptr, 20000, "Test Face");
    EXPECT_EQ(fontinfo_getname(20000), gensym("Test Face"));
    EXPECT_EQ(fontinfo_getnumber("TEST FACE"), 20000);
    fontinfo_add(nullptr, 20000, "Other Face");
    EXPECT_EQ(fontinfo_getname(20000), gensym("Other Face"));

    ConsoleCapture cap;
    std::string huge(1100, 'F');
    // The name has 1,100 bytes against a limit of 1,023. It is refused whole and not cut: the
    // number stays unknown and gives Arial, the name has no number, and the error is posted once.
    fontinfo_add(nullptr, 20001, huge.c_str());
    EXPECT_EQ(fontinfo_getname(20001), gensym("Arial"));
    EXPECT_EQ(fontinfo_getnumber(huge.c_str()), -1);
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              std::vector<std::string>{"fontinfo: font name too long (at most 1023 bytes)"});
}

TEST(FontTable, ImportScale)
{
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12.0), 12.0);
    fontinfo_setimportscale(1.5);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12.0), 18.0);
    // The scale is kept between calls, so it is set back to 1 for whatever runs later in the
    // process. With 1.5, a size of 12 came out as 18.
    fontinfo_setimportscale(1.0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
}

TEST(FontConvert, LegacyEncodingsToUtf8)
{
    // The same byte means different characters in different encodings: 80 is the euro sign in
    // Windows Latin 1 and a Cyrillic capital in Mac Cyrillic. In the Japanese row with "a", the
    // lead byte 82 lacks its second byte, so U+FFFD takes its place and the status reports the
    // fallback although a text is returned.
    struct Case {
        std::string bytes;
        long encoding;
        long status;
        const char *expected;
    } cases[] = {
        {"caf\x8E", FONTINFO_ENC_MACROMAN, 0, "caf\xC3\xA9"},
        {"\x80", FONTINFO_ENC_WINDOWSLATIN1, 0, "\xE2\x82\xAC"},
        {"\xE9", FONTINFO_ENC_ISOLATIN1, 0, "\xC3\xA9"},
        {"\x82\xA0", FONTINFO_ENC_MACJAPANESE, 0, "\xE3\x81\x82"},
        {"\x80", FONTINFO_ENC_MACCYRILLIC, 0, "\xD0\x90"},
        {"a\x82", FONTINFO_ENC_MACJAPANESE, FONTINFO_USED_FALLBACKS, "a\xEF\xBF\xBD"},
        {"", FONTINFO_ENC_MACROMAN, 0, ""},
    };
    ConsoleCapture cap;
    for (const Case &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(fontinfo_convert(nullptr, c.bytes.data(), (long)c.bytes.size(), c.encoding, &out), c.status)
            << c.encoding;
        // The block is the caller's to free, also when fallbacks were used. Empty input gives an
        // empty text and not null, which take would show as "<null>".
        EXPECT_EQ(take(out), c.expected) << c.encoding;
    }
    EXPECT_TRUE(cap.texts().empty());
    // The pointer starts out as a value that is not null, so the check below proves that a failed
    // call sets it to null and does not just leave it alone.
    char *out = reinterpret_cast<char *>(1);
    EXPECT_EQ(fontinfo_convert(nullptr, "x", 1, 999, &out), FONTINFO_UNSUPPORTED_ENCODING);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cap.texts(POST_KIND_ERROR), std::vector<std::string>{"error -8738 converting text"});
}

TEST(FontConvert, ReconvertRepairsTextDecodedAsMacRoman)
{
    // The Shift_JIS bytes 82 A0 read as Mac Roman give C-cedilla and a dagger.
    const char *misread = "\xC3\x87\xE2\x80\xA0";
    char *out = nullptr;
    // The text is first turned back into its Mac Roman bytes, 82 A0, and these are then decoded as
    // Japanese, giving one three-byte character. A length of -1 has the text measured up to its
    // terminator.
    EXPECT_EQ(fontinfo_reconvert(nullptr, misread, -1, FONTINFO_ENC_MACJAPANESE, &out), 0);
    EXPECT_EQ(take(out), "\xE3\x81\x82");

    ruv_handle h = sysmem_newhandle((long)strlen(misread) + 1);
    // The handle holds the terminator as well, 6 bytes in all. The conversion happens in place and
    // changes the handle's size to 4, three bytes for the character and one for the zero, which is
    // why the expected string spells out its length.
    memcpy(*h, misread, strlen(misread) + 1);
    EXPECT_EQ(fontinfo_reconverthandle(nullptr, h, FONTINFO_ENC_MACJAPANESE), 0);
    EXPECT_EQ(std::string(*h, (size_t)sysmem_handlesize(h)), std::string("\xE3\x81\x82\0", 4));
    sysmem_freehandle(h);

    // A text with characters Mac Roman lacks cannot be taken back to its bytes.
    EXPECT_EQ(fontinfo_reconvert(nullptr, "\xE3\x81\x82", -1, FONTINFO_ENC_MACJAPANESE, &out), -1);
}

}  // namespace
