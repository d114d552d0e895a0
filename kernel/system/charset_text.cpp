// Byte-level text services: UTF-8 validation, detection of a text's encoding,
// counting characters and stepping by them, and percent-encoding for URLs.
#include <cstdint>
#include <cstring>

#include "ruv/charset.h"
#include "ruv/symbol.h"

namespace {

// Bytes of the character a lead byte starts; any other byte stands for itself.
int lead_length(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

bool is_continuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// The range the second byte must lie in after a lead byte: the narrower ranges keep
// out overlong forms (E0, F0), the UTF-16 surrogates (ED) and code points above
// U+10FFFF (F4).
bool second_byte_fits(unsigned char lead, unsigned char second)
{
    switch (lead) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return is_continuation(second);
    }
}

// Bytes of plain ASCII text (no zero byte, no byte above 0x7F) at the start of the
// first length bytes of p, read eight at a time: documents are mostly ASCII, and a
// byte at a time their validation cost as much as reading them. Whole words only, so
// nothing past length is read.
long ascii_prefix(const unsigned char *p, long length)
{
    constexpr uint64_t lows = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    long i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        // A high bit set, or a zero byte (the classic test: only a zero byte borrows
        // into its own high bit without having had it set).
        if ((w & highs) || ((w - lows) & ~w & highs)) break;
    }
    return i;
}

bool url_reserved(unsigned char c)
{
    if (c < 0x20 || c > 0x7A) return true;
    return strchr(" \"#%'():<>[\\]^", (int)c) != nullptr;
}

}  // namespace

long charset_isvalidutf8(const char *text, long length, long *ascii)
{
    if (ascii) *ascii = 1;
    if (!text) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const bool unlimited = length < 0;
    for (long i = unlimited ? 0 : ascii_prefix(p, length); unlimited || i < length;) {
        unsigned char c = p[i];
        if (c == 0) return (unlimited || i == length - 1) ? 1 : 0;
        if (c <= 0x7F) {
            i++;
            continue;
        }
        if (ascii) *ascii = 0;
        int n = lead_length(c);
        if (n == 1) return 0;
        for (int k = 1; k < n; k++) {
            if (!unlimited && i + k >= length) return 0;
            // (also stops at a terminating zero)
            if (k == 1 ? !second_byte_fits(c, p[i + 1]) : !is_continuation(p[i + k])) return 0;
        }
        i += n;
        // A text with a few characters beyond ASCII is still mostly ASCII after each.
        if (!unlimited) i += ascii_prefix(p + i, length - i);
    }
    return 1;
}

symbol *charset_whichencoding(const char *data, long length, long *ascii)
{
    if (ascii) *ascii = 0;
    if (!data) return gensym("binary");
    if (length < 0) length = (long)strlen(data);
    if (charset_isvalidutf8(data, length, ascii)) return gensym("utf-8");
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    if (length >= 2) {
        if (p[0] == 0xFE && p[1] == 0xFF) return gensym("utf-16be");
        if (p[0] == 0xFF && p[1] == 0xFE) return gensym("utf-16le");
    }
    long threshold = (long)((double)length * 0.1);
    if (threshold < 10 && length > 40) threshold = 10;
    long remaining = length;
    bool zero_first = false, zero_second = false;
    for (const unsigned char *q = p; remaining > threshold && remaining >= 2; q += 2, remaining -= 2) {
        if (q[0] == 0 && q[1] == 0) return gensym("binary");
        if (q[0] == 0) zero_first = true;
        if (q[1] == 0) zero_second = true;
        if (zero_first && zero_second) return gensym("binary");
    }
    if (remaining > 0 && memchr(p, 0, (size_t)remaining)) return gensym("binary");
    return gensym("macroman");
}

long charset_utf8_count(const char *text, long *bytes)
{
    if (bytes) *bytes = 0;
    if (!text) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    long count = 0;
    while (*p) {
        int n = lead_length(*p++);
        // A sequence the terminating zero cuts short ends there.
        for (int k = 1; k < n && *p; k++) p++;
        count++;
    }
    if (bytes) *bytes = (long)(reinterpret_cast<const char *>(p) - text);
    return count;
}

const char *charset_utf8_offset(const char *text, long count, long *bytes)
{
    if (bytes) *bytes = 0;
    if (!text) return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (count >= 0) {
        for (long i = 0; i < count && *p; i++) {
            int n = lead_length(*p++);
            for (int k = 1; k < n && *p; k++) p++;
        }
    } else {
        for (long i = 0; i < -count; i++) {
            p--;
            while (is_continuation(*p)) p--;
        }
    }
    const char *result = reinterpret_cast<const char *>(p);
    if (bytes) *bytes = (long)(result - text);
    return result;
}

long charset_urlencode(const char *text, char *out)
{
    if (!text || !out) return -1;
    static const char hex[] = "0123456789ABCDEF";
    char *o = out;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        if (url_reserved(*p)) {
            *o++ = '%';
            *o++ = hex[*p >> 4];
            *o++ = hex[*p & 0xF];
        } else {
            *o++ = (char)*p;
        }
    }
    *o = 0;
    return 0;
}
