// The device bundle's own small string helpers: it runs inside the mixer's process
// without the application's kernel. Bounded forms never write past `size` bytes and
// always terminate; length-prefixed strings carry at most 255 bytes.
#pragma once

#include <stddef.h>

namespace rewiredevice {

size_t str_length(const char *s);
size_t str_length_bounded(const char *s, size_t max);
int str_compare(const char *a, const char *b);
int str_compare_bounded(const char *a, const char *b, size_t max);
// Copies or appends as much of `from` as fits in `size` bytes with the terminator.
void str_copy(char *to, const char *from, size_t size);
void str_append(char *to, const char *from, size_t size);
// A C string as a length-prefixed one (256 bytes of room), and back (`size` bytes).
void str_to_prefixed(unsigned char *to, const char *from);
void str_from_prefixed(char *to, const unsigned char *from, size_t size);

}  // namespace rewiredevice
