// The device bundle's small string helpers.
#include "bundles/drivers/rewiredevice/rewiredevice_strings.h"

namespace rewiredevice {

size_t str_length(const char *s)
{
    size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Reads nothing at or beyond `max`, so the buffer need not be terminated; null gives 0.
size_t str_length_bounded(const char *s, size_t max)
{
    size_t n = 0;
    while (s && n < max && s[n]) ++n;
    return n;
}

int str_compare_bounded(const char *a, const char *b, size_t max)
{
    for (size_t i = 0; i < max; ++i) {
        // Unsigned bytes make 0xE9 sort after 'z' even where plain char is signed.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int str_compare(const char *a, const char *b)
{
    return str_compare_bounded(a, b, size_t(-1));
}

void str_copy(char *to, const char *from, size_t size)
{
    if (!to || size == 0) return;
    // One byte is kept for the terminator: with size 4, "hello" becomes "hel". A null `from`
    // leaves an empty string.
    size_t n = str_length_bounded(from, size - 1);
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    to[n] = 0;
}

void str_append(char *to, const char *from, size_t size)
{
    if (!to || size == 0) return;
    // If no terminator lies within the first size - 1 bytes, `at` stops there and str_copy gets
    // size 1, which writes just the terminator.
    size_t at = str_length_bounded(to, size - 1);
    str_copy(to + at, from, size - at);
}

void str_to_prefixed(unsigned char *to, const char *from)
{
    size_t n = str_length_bounded(from, 255);
    // The length byte cannot exceed 255, so longer text is cut; no terminator is written.
    to[0] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < n; ++i) to[i + 1] = static_cast<unsigned char>(from[i]);
}

void str_from_prefixed(char *to, const unsigned char *from, size_t size)
{
    if (!to || size == 0) return;
    size_t n = from[0];
    if (n > size - 1) n = size - 1;
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<char>(from[i + 1]);
    to[n] = 0;
}

}  // namespace rewiredevice
