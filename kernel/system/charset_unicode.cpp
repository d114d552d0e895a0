// Unicode services through ICU: normalisation form C of UTF-8 texts and of UTF-16
// strings, and conversion between UTF-16 and UTF-8.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <vector>

#include "ruv/charset.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

// Converts between UTF-8 and UTF-16 and composes characters on the way, with ICU doing the work.
// Most conversions call ICU twice: once without a buffer to learn the size, then again to fill a
// block of that size. UnicodeToUTF8 tries plain ASCII first, then the normalising path, and last a
// conversion that replaces what is invalid. The units are passed to ICU by casting pointers, which
// this size check makes possible.
static_assert(sizeof(UChar) == sizeof(unicodeChar), "UTF-16 units");

// A count of zero or less means the units end with a zero unit, so passing 0 does not mean an
// empty string: the units are scanned.
long unit_count(const unicodeChar *units, long count)
{
    if (count > 0) return count;
    long n = 0;
    while (units[n]) n++;
    return n;
}

// NFC of `units` into a new zero-filled buffer sized for the longest UTF-8 form of
// the normalised units plus one; false (nothing made) when the units are not valid.
bool normalise_to_utf8(const UChar *units, long count, char **out, long *outsize)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return false;
    int32_t needed = unorm2_normalize(nfc, units, (int32_t)count, nullptr, 0, &status);
    // Asking for the size normally ends in the overflow status, which is expected here. It counts
    // as a failure in ICU, whose functions do nothing when entered with one, so the status is
    // reset before the next call.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    std::vector<UChar> normal((size_t)needed + 1);
    status = U_ZERO_ERROR;
    needed = unorm2_normalize(nfc, units, (int32_t)count, normal.data(), needed + 1, &status);
    if (U_FAILURE(status)) return false;

    // One unit takes at most three bytes, and a surrogate pair takes four for its two units. The
    // size reported is this room, not the text's length: two units give 7.
    long size = (long)needed * 3 + 1;
    char *buffer = static_cast<char *>(sysmem_newptrclear(size));
    if (!buffer) return false;
    int32_t written = 0;
    status = U_ZERO_ERROR;
    // This strict conversion fails on an unpaired surrogate, which is what sends UnicodeToUTF8 on
    // to plain_utf8.
    u_strToUTF8(buffer, (int32_t)size, &written, normal.data(), needed, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(buffer);
        return false;
    }
    *out = buffer;
    if (outsize) *outsize = size;
    return true;
}

// UTF-8 of the units with U+FFFD for unpaired surrogates, in a block of its own size.
char *plain_utf8(const UChar *units, long count, long *length)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8WithSub(nullptr, 0, &needed, units, (int32_t)count, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return nullptr;
    char *buffer = static_cast<char *>(sysmem_newptrclear((long)needed + 1));
    if (!buffer) return nullptr;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(buffer, needed + 1, &needed, units, (int32_t)count, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(buffer);
        return nullptr;
    }
    // The length leaves out the closing zero, for which the block has one more byte.
    if (length) *length = needed;
    return buffer;
}

// A single zero unit, so that callers get a terminated string rather than null; it is null only if
// the allocation fails.
unicodeChar *empty_units(long *length)
{
    if (length) *length = 0;
    return static_cast<unicodeChar *>(sysmem_newptrclear((long)sizeof(unicodeChar)));
}

}  // namespace

// Returns 1 with a new text, or 0 with the output null, both on failure and when the text is pure
// ASCII, which normalisation would not change. "e" followed by U+0301 is three bytes and two
// units; it composes to U+00E9, whose two bytes come back in a buffer of size 4.
long ruvstring_conform(const char *text, long length, char **out, long *outsize)
{
    if (out) *out = nullptr;
    if (outsize) *outsize = 0;
    if (!text || !out) return 0;
    if (length < 0) length = (long)strlen(text);
    if (length > INT32_MAX) return 0;
    bool high = false;
    for (long i = 0; i < length && !high; i++) high = (unsigned char)text[i] > 0x7F;
    if (!high) return 0;

    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, text, (int32_t)length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return 0;
    std::vector<UChar> buffer((size_t)units + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(buffer.data(), units + 1, &units, text, (int32_t)length, &status);
    if (U_FAILURE(status)) return 0;
    return normalise_to_utf8(buffer.data(), units, out, outsize) ? 1 : 0;
}

long ruvstring_conform_cfstring(const unicodeChar *units, long count, char **out, long *outsize)
{
    if (out) *out = nullptr;
    if (outsize) *outsize = 0;
    if (!units || !out) return 0;
    count = unit_count(units, count);
    // Keeps three bytes for each given unit within ICU's 32-bit lengths.
    if (count > INT32_MAX / 3) return 0;
    return normalise_to_utf8(reinterpret_cast<const UChar *>(units), count, out, outsize) ? 1 : 0;
}

// Null units give an empty text, but too many units or a failed allocation give null, so callers
// must check the result.
char *UnicodeToUTF8(const unicodeChar *units, long count, long *length)
{
    if (length) *length = 0;
    if (!units) return static_cast<char *>(sysmem_newptrclear(1));
    count = unit_count(units, count);
    if (count > INT32_MAX / 3) return nullptr;
    bool ascii = true;
    for (long i = 0; i < count && ascii; i++) ascii = units[i] < 0x80;
    // ASCII is already in normal form and takes one byte a unit, so it is copied without calling
    // ICU.
    if (ascii) {
        char *text = static_cast<char *>(sysmem_newptr(count + 1));
        if (!text) return nullptr;
        for (long i = 0; i < count; i++) text[i] = (char)units[i];
        text[count] = 0;
        if (length) *length = count;
        return text;
    }
    char *normal = nullptr;
    long size = 0;
    if (ruvstring_conform_cfstring(units, count, &normal, &size)) {
        // The length is the text's, not the room the buffer was given.
        if (length) *length = (long)strlen(normal);
        return normal;
    }
    return plain_utf8(reinterpret_cast<const UChar *>(units), count, length);
}

unicodeChar *UTF8ToUnicode(const char *text, long *length)
{
    if (length) *length = 0;
    if (!text) {
        error("Attempting to convert non UTF-8 characters");
        return empty_units(length);
    }
    size_t bytes = strlen(text);
    if (bytes > (size_t)INT32_MAX) return empty_units(length);
    // Declared outside the branch because source may point into it until the last conversion.
    std::vector<char> cleaned;
    const char *source = text;
    if (!charset_isvalidutf8(text, -1, nullptr)) {
        cleaned.assign(text, text + bytes);
        // Every byte above 0x7F is replaced, including those of valid characters: C3 A9 FF becomes
        // "***". The byte count does not change, so it still holds for the cleaned copy, which has
        // no closing zero.
        for (char &c : cleaned)
            if ((unsigned char)c > 0x7F) c = '*';
        source = cleaned.data();
        error("Attempting to convert non UTF-8 characters");
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    // Forms the byte check lets through (overlong forms, surrogates) become U+FFFD.
    u_strFromUTF8WithSub(nullptr, 0, &units, source, (int32_t)bytes, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return empty_units(length);
    auto *result =
        static_cast<unicodeChar *>(sysmem_newptrclear(((long)units + 1) * (long)sizeof(unicodeChar)));
    if (!result) return nullptr;
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(result), units + 1, &units, source, (int32_t)bytes, 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(result);
        return empty_units(length);
    }
    // Counts UTF-16 units, so a character above U+FFFF counts as two.
    if (length) *length = units;
    return result;
}

unicodeChar *charset_utf8tounicode(const char *text, long *length)
{
    return UTF8ToUnicode(text, length);
}

char *charset_unicodetoutf8(const unicodeChar *units, long count, long *length)
{
    return UnicodeToUTF8(units, count, length);
}
