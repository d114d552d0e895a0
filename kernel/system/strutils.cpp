// The small C-string helpers: bounded copies and prints, length-prefixed strings,
// ASCII case, brackets, four-character codes, trailing zeros, quoting, LIKE-pattern
// escaping, debug output and the retired entry points.
#include "ruv/strutils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ruv/sysmem.h"

namespace {

// Compares against the six ASCII characters directly, so the answer depends on no locale, and a
// negative char is no problem as it would be for isspace.
bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// White space within the first `limit` bytes.
bool has_space(const char *text, size_t limit)
{
    // Stops at the limit or the terminator, whichever comes first; a limit of (size_t)-1 thus
    // means the whole string.
    for (size_t i = 0; i < limit && text[i]; i++)
        if (is_ascii_space(text[i])) return true;
    return false;
}

char *copy_block(const std::string &s)
{
    // The extra byte takes the terminator that c_str() supplies. The caller owns the block; a
    // failed allocation comes back as null.
    char *block = static_cast<char *>(sysmem_newptr((long)s.size() + 1));
    if (block) memcpy(block, s.c_str(), s.size() + 1);
    return block;
}

// OSTypeString and quotestring return pointers into these static buffers, so the next call
// overwrites the earlier result, and threads must not share them.
char s_ostype[5];
char s_quoted[QUOTESTRING_BUFSIZE];

}  // namespace

char *strncpy_zero(char *dst, const char *src, long size)
{
    if (!dst || !src || size <= 0) return nullptr;
    // size counts the whole of dst, terminator included: "abcdef" with size 4 leaves "abc".
    size_t n = strnlen(src, (size_t)size - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
    return dst;
}

char *strncat_zero(char *dst, const char *src, long size)
{
    if (!dst || size <= 0) return nullptr;
    size_t have = strnlen(dst, (size_t)size);
    if (have >= (size_t)size - 1) return nullptr;  // already full (or not terminated within size)
    if (!src) return dst;
    // size is again the whole buffer, not the room left: "ab" plus "cdef" with size 5 gives n = 5
    // - 1 - 2 = 2, hence "abcd".
    size_t n = strnlen(src, (size_t)size - 1 - have);
    memcpy(dst + have, src, n);
    dst[have + n] = 0;
    return dst;
}

int vsnprintf_zero(char *buffer, size_t size, const char *format, va_list args)
{
    if (!buffer || size == 0 || !format) return 0;
    // r is the length the full text needs, so a result of size or more means the text was cut.
    int r = vsnprintf(buffer, size, format, args);
    if (r < 0) buffer[0] = 0;
    return r;
}

int snprintf_zero(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int r = vsnprintf_zero(buffer, size, format, args);
    va_end(args);
    return r;
}

char *newstr(const char *text)
{
    return copy_block(text ? text : "");
}

void freestring(char *text)
{
    sysmem_freeptr(text);
}

void ptoccpy(char *dst, const unsigned char *src)
{
    if (!dst) return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    size_t n = src[0];
    // With n read beforehand and memmove allowing overlap, a string can be converted in place. dst
    // may need 256 bytes.
    memmove(dst, src + 1, n);
    dst[n] = 0;
}

void ctopcpy(unsigned char *dst, const char *src)
{
    if (!dst) return;
    size_t n = src ? strnlen(src, 255) : 0;
    memmove(dst + 1, src, n);
    // Written last, because in an in-place conversion this byte overwrites the first character of
    // src.
    dst[0] = (unsigned char)n;
}

void pstrcpy(const unsigned char *src, unsigned char *dst)
{
    if (!src || !dst) return;
    memmove(dst, src, (size_t)src[0] + 1);
}

char char_tolower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

char char_toupper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

void lower_string(char *text)
{
    for (char *p = text; p && *p; p++) *p = char_tolower(*p);
}

void upper_string(char *text)
{
    for (char *p = text; p && *p; p++) *p = char_toupper(*p);
}

void debracket(char *text)
{
    if (!text) return;
    while (text[0] == '[') {
        size_t n = strlen(text);
        if (n <= 2) {
            text[0] = 0;
            return;
        }
        // Each pass drops the first and last byte, so nested pairs go as well: "[[x]]" becomes
        // "[x]", then "x".
        memmove(text, text + 1, n - 2);
        text[n - 2] = 0;
    }
}

const char *OSTypeString(uint32_t code)
{
    // The high byte comes first: 0x54455854 gives "TEXT".
    s_ostype[0] = (char)(code >> 24);
    s_ostype[1] = (char)(code >> 16);
    s_ostype[2] = (char)(code >> 8);
    s_ostype[3] = (char)code;
    s_ostype[4] = 0;
    return s_ostype;
}

void truncate_zeros(char *text)
{
    if (!text || !*text) return;
    // Only the zeros of a fraction can go: "100" and "1e10" mean what they say.
    char *point = strchr(text, '.');
    if (!point || strpbrk(point, "eE")) return;
    // "1.500" becomes "1.5" and "2.00" becomes "2."; the point itself stays.
    size_t n = strlen(text);
    while (n > 1 && text[n - 1] == '0') text[--n] = 0;
}

char *quotestring(char *text)
{
    // Text that already sits in the static buffer is an earlier result, and copying it one byte
    // along would overlap.
    if (!text || text == s_quoted || !*text) return text;
    size_t n = strlen(text);
    if (n > 1 && text[0] == '"' && text[n - 1] == '"') return text;
    constexpr size_t kRoom = QUOTESTRING_BUFSIZE - 3;  // two quotes and the terminator
    if (!has_space(text, kRoom)) return text;
    size_t copied = n < kRoom ? n : kRoom;
    s_quoted[0] = '"';
    memcpy(s_quoted + 1, text, copied);
    s_quoted[copied + 1] = '"';
    s_quoted[copied + 2] = 0;
    return s_quoted;
}

void quotestring_copy(const char *src, char *dst, long escaped)
{
    if (!dst) return;
    if (!src) src = "";
    bool spaced = has_space(src, (size_t)-1);
    const char *front = "";
    const char *back = "";
    if (spaced) {
        front = escaped ? "\"\\\"" : "\"";
        back = escaped ? "\\\"\"" : "\"";
    } else if (escaped) {
        front = back = "\"";
    }
    // dst must hold strlen(src) + 7 bytes, since the escaped form adds three characters at each
    // end. Building the text apart first lets src and dst be the same buffer.
    std::string out = std::string(front) + src + back;
    memcpy(dst, out.c_str(), out.size() + 1);
}

char *sqlstring_escape(const char *text)
{
    // Brackets make "_" and "%" literal in a LIKE pattern. This is all it does: it is
    // no quoting, and no statement may be built from outside text with it; SQL takes
    // such text through bound parameters.
    std::string out;
    // "a_b%" becomes "a[_]b[%]".
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == '_' || *p == '%') {
            out += '[';
            out += *p;
            out += ']';
        } else {
            out += *p;
        }
    }
    return copy_block(out);
}

void debug_printf(const char *format, ...)
{
    if (!format) return;
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf_zero(text, sizeof text, format, args);
    va_end(args);
    hate(text);
}

long rescopy(void)
{
    return -1;
}

void notify_free(void) {}

void inspector_open(void) {}
