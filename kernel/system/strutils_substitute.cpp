// Substitution of every occurrence of a text inside another, with or without regard
// to letter case (compared character by character by their Unicode case folding).
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <string>

#include "ruv/strutils.h"
#include "ruv/sysmem.h"

namespace {

// The next character of `s` from byte i: its case-folded code point (a byte that
// starts no valid character stands for itself, outside the code point range).
UChar32 next_folded(const char *s, int32_t &i, int32_t length)
{
    int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
        i = at + 1;
        return 0x200000 | (unsigned char)s[at];
    }
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// Bytes of text at `at` that match `find` ignoring case; 0 when they do not.
int32_t match_folded(const char *text, int32_t at, int32_t length, const char *find, int32_t findlength)
{
    int32_t i = at, j = 0;
    while (j < findlength) {
        if (i >= length) return 0;
        if (next_folded(text, i, length) != next_folded(find, j, findlength)) return 0;
    }
    return i - at;
}

char *copy_block(const std::string &s)
{
    char *block = static_cast<char *>(sysmem_newptrclear((long)s.size() + 1));
    if (block) memcpy(block, s.data(), s.size());
    return block;
}

}  // namespace

char *stringutils_substitute(const char *text, const char *find, const char *replace, long ignore_case)
{
    if (!text) return nullptr;
    size_t textlength = strlen(text);
    size_t findlength = find ? strlen(find) : 0;
    if (!replace) replace = "";
    if (findlength == 0 || textlength > (size_t)INT32_MAX || findlength > (size_t)INT32_MAX)
        return copy_block(text);

    std::string out;
    out.reserve(textlength);
    const auto length = (int32_t)textlength;
    for (int32_t i = 0; i < length;) {
        int32_t matched = 0;
        if (ignore_case)
            matched = match_folded(text, i, length, find, (int32_t)findlength);
        else if (textlength - (size_t)i >= findlength && memcmp(text + i, find, findlength) == 0)
            matched = (int32_t)findlength;
        if (matched > 0) {
            out += replace;
            i += matched;
            continue;
        }
        // Step over a whole character, so no match starts inside one.
        int32_t next = i;
        if (ignore_case)
            next_folded(text, next, length);
        else
            next = i + 1;
        out.append(text + i, (size_t)(next - i));
        i = next;
    }
    return copy_block(out);
}
