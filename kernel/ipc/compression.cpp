// Compressed JSON text: zlib streams of the caller's bytes in the kernel's printable
// 64-character encoding, bare (headless) or between the marker lines of the full form,
// and their way back. Decompression only trusts a stream that ended properly and never
// inflates past COMPRESSION_MAX_INFLATED, so damaged or hostile paste cannot pass for
// a shorter document nor exhaust memory.
#include "ruv/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ruv/post.h"

namespace {

constexpr char k_alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr long k_marker_length = sizeof(COMPRESSION_BEGIN_MARKER) - 1;
static_assert(k_marker_length == 38 && sizeof(COMPRESSION_END_MARKER) - 1 == 38, "marker lines");

// Inflated bytes are collected in steps of this size.
constexpr long k_inflate_step = 32768;

int alphabet_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return 1 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 27 + (c - 'a');
    if (c >= '0' && c <= '9') return 53 + (c - '0');
    if (c == '.') return 0;
    if (c == '+') return 63;
    return -1;
}

bool in_alphabet(unsigned char c)
{
    return alphabet_value(c) >= 0;
}

// The byte count, ".", then six bits per character from the lowest bit of the first
// byte upward.
std::string encode(const unsigned char *bytes, size_t n)
{
    std::string out = std::to_string(n);
    out += '.';
    const size_t chars = (n * 8 + 5) / 6;
    out.reserve(out.size() + chars);
    for (size_t i = 0; i < chars; ++i) {
        unsigned value = 0;
        for (unsigned b = 0; b < 6; ++b) {
            const size_t bit = i * 6 + b;
            if (bit / 8 < n && (bytes[bit / 8] >> (bit % 8) & 1)) value |= 1u << b;
        }
        out += k_alphabet[value];
    }
    return out;
}

// The bytes of an encoded text (only alphabet characters in it). Without a "." there
// are none; the declared count is bounded by what the characters can hold, so a
// forged count cannot make a large block.
std::string decode(const std::string &text)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return {};
    size_t declared = 0;
    for (size_t i = 0; i < dot; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') break;
        declared = declared * 10 + static_cast<size_t>(c - '0');
        if (declared > static_cast<size_t>(COMPRESSION_MAX_INFLATED)) break;
    }
    const size_t chars = text.size() - dot - 1;
    const size_t n = std::min(declared, (chars * 6 + 7) / 8);
    std::string out(n, '\0');
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size() && bit < n * 8; ++i) {
        const int value = alphabet_value(static_cast<unsigned char>(text[i]));
        for (unsigned b = 0; b < 6 && bit < n * 8; ++b, ++bit)
            if (value >> b & 1) out[bit / 8] = static_cast<char>(out[bit / 8] | (1 << (bit % 8)));
    }
    return out;
}

bool deflate_all(const char *data, long length, std::string &out)
{
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(length)));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

enum class Inflated { ok, damaged, too_large, no_memory };

Inflated inflate_all(const std::string &stream, std::string &out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Inflated::no_memory;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    Inflated result = Inflated::damaged;
    out.clear();
    for (;;) {
        if (out.size() >= static_cast<size_t>(COMPRESSION_MAX_INFLATED)) {
            result = Inflated::too_large;
            break;
        }
        const size_t have = out.size();
        const size_t room = std::min<size_t>(k_inflate_step, COMPRESSION_MAX_INFLATED - have);
        try {
            out.resize(have + room);
        } catch (...) {
            result = Inflated::no_memory;
            break;
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data() + have);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.resize(have + (room - z.avail_out));
        if (rc == Z_STREAM_END) {
            result = Inflated::ok;
            break;
        }
        // Z_BUF_ERROR with output room left means the input ran out before the end.
        if (rc != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) break;
    }
    inflateEnd(&z);
    if (result != Inflated::ok) out.clear();
    return result;
}

// The handle holds the bytes and a zero after them that is not one of them.
long to_handle(const std::string &bytes, ruv_handle h)
{
    if (sysmem_resizehandle(h, static_cast<long>(bytes.size()) + 1) != 0) return -1;
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    (*h)[bytes.size()] = 0;
    return 0;
}

long compress_to(const char *data, long length, ruv_handle handle, bool full)
{
    if (!handle || length < 0 || (!data && length > 0)) return -1;
    std::string stream;
    if (!deflate_all(data ? data : "", length, stream)) return -1;
    const std::string text = encode(reinterpret_cast<const unsigned char *>(stream.data()), stream.size());
    if (!full) return to_handle(text, handle);
    std::string out;
    out.reserve(text.size() + text.size() / COMPRESSION_LINE_CHARS + 128);
    out += "<pre><code>\r";
    out += COMPRESSION_BEGIN_MARKER "\r";
    for (size_t i = 0; i < text.size(); i += COMPRESSION_LINE_CHARS) {
        out.append(text, i, COMPRESSION_LINE_CHARS);
        out += '\r';
    }
    out += COMPRESSION_END_MARKER "\r";
    out += "</code></pre>\r";
    return to_handle(out, handle);
}

// Position of the begin marker, or -1.
long find_marker(const char *text, long length)
{
    if (!text) return -1;
    for (long i = 0; i < length - k_marker_length && text[i]; ++i)
        if (text[i] == '-' && std::strncmp(text + i, COMPRESSION_BEGIN_MARKER, k_marker_length) == 0)
            return i;
    return -1;
}

long expand(const std::string &collected, ruv_handle handle, bool report)
{
    std::string bytes;
    const Inflated r = inflate_all(decode(collected), bytes);
    if (r == Inflated::ok) return to_handle(bytes, handle);
    to_handle(std::string(), handle);
    if (r == Inflated::too_large)
        error("compressed text inflates beyond %ld bytes: not read",
              static_cast<long>(COMPRESSION_MAX_INFLATED));
    else if (r == Inflated::damaged && report)
        error("compressed text is damaged: not read");
    return -1;
}

}  // namespace

long compression_compressjson(const char *data, long length, ruv_handle handle)
{
    return compress_to(data, length, handle, true);
}

long compression_compressjson_headless(const char *data, long length, ruv_handle handle)
{
    return compress_to(data, length, handle, false);
}

long compression_istextcompressedjson(const char *text, long length)
{
    return find_marker(text, length) >= 0 ? 1 : 0;
}

long compression_decompressjson(const char *text, long length, ruv_handle handle)
{
    if (!handle) return -1;
    const long at = find_marker(text, length);
    if (at < 0) return -1;
    std::string collected;
    for (long i = at + k_marker_length; i < length - k_marker_length && text[i]; ++i) {
        if (text[i] == '-' && std::strncmp(text + i, COMPRESSION_END_MARKER, k_marker_length) == 0) break;
        if (in_alphabet(static_cast<unsigned char>(text[i]))) collected += text[i];
    }
    return expand(collected, handle, true);
}

long compression_decompressjson_headless(const char *text, long length, ruv_handle handle)
{
    if (!handle || !text) return -1;
    std::string collected;
    for (long i = 0; i < length && text[i]; ++i)
        if (in_alphabet(static_cast<unsigned char>(text[i]))) collected += text[i];
    return expand(collected, handle, false);
}
