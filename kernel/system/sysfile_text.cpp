// Text through file handles: reading a text into a handle as UTF-8 with its line
// endings converted, and writing a handle's text with converted line endings.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "ruv/charset.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"

namespace {

constexpr size_t kBlock = 4096;

// The line ending a flag word asks for: the lowest line-ending bit wins; a non-zero
// word with none of them means "\n".
const char *line_ending(long flags)
{
    if (flags & TEXT_LB_UNIX) return "\n";
    if (flags & TEXT_LB_MAC) return "\r";
    if (flags & TEXT_LB_PC) return "\r\n";
    return "\n";  // TEXT_LB_NATIVE, or no line-ending bit
}

// Every "\r\n", lone "\r" and lone "\n" becomes `ending`. `pending_cr` carries a "\r"
// seen at the end of one piece over to the next.
void convert_line_endings(const char *text, size_t length, const char *ending, bool &pending_cr,
                          std::string &out)
{
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '\r') {
            out += ending;
            pending_cr = true;
            continue;
        }
        if (c == '\n') {
            if (!pending_cr) out += ending;
        } else {
            out += c;
        }
        pending_cr = false;
    }
}

bool starts_with_utf8_bom(const char *s, size_t size)
{
    return size >= 3 && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB &&
           (unsigned char)s[2] == 0xBF;
}

bool starts_with_utf8_bom(const std::string &s)
{
    return starts_with_utf8_bom(s.data(), s.size());
}

// Reads `length` bytes, or with `all` everything up to the end in blocks; false on a
// read error other than the end of the file.
bool read_bytes(sysfile *file, sysfile_offset length, bool all, std::string &bytes)
{
    if (!all) {
        bytes.resize((size_t)length);
        sysfile_offset n = length;
        ruv_err err = sysfile_read(file, &n, bytes.data());
        if (err != 0 && err != SYSFILE_ERR_EOF) return false;
        bytes.resize((size_t)n);
        return true;
    }
    bytes.reserve((size_t)length);
    char block[kBlock];
    for (;;) {
        sysfile_offset n = kBlock;
        ruv_err err = sysfile_read(file, &n, block);
        if (err != 0 && err != SYSFILE_ERR_EOF) return false;
        if (n == 0) return true;
        bytes.append(block, (size_t)n);
        // A short read found the end already: no read more to learn it again.
        if (err == SYSFILE_ERR_EOF) return true;
    }
}

// Brings detected text to UTF-8 without a byte order mark; false for binary data or
// a failed conversion.
bool to_utf8(std::string &bytes)
{
    symbol *encoding = charset_whichencoding(bytes.data(), (long)bytes.size(), nullptr);
    if (encoding == gensym("binary")) return false;
    if (encoding != gensym("utf-8")) {
        charset_converter *converter = charset_converter_new(encoding, gensym("utf-8"));
        if (!converter) return false;
        char *out = nullptr;
        long outlength = 0;
        ruv_err err =
            charset_converter_convert(converter, bytes.data(), (long)bytes.size(), &out, &outlength);
        object_free(converter);
        if (err != 0) return false;
        bytes.assign(out, (size_t)outlength);
        sysmem_freeptr(out);
    }
    if (starts_with_utf8_bom(bytes)) bytes.erase(0, 3);
    return true;
}

ruv_err read_text(sysfile *file, ruv_handle handle, long maximum, long flags)
{
    sysfile_offset length = 0;
    if (sysfile_geteof_64(file, &length) != 0) length = 0;
    if (maximum > 0 && maximum < length) length = maximum;
    if (length > SYSMEM_MAXSIZE - 1) return RUV_ERR_GENERIC;

    std::string bytes;
    const bool convert_endings = (flags & TEXT_LB_MASK) != 0;
    const bool terminate = (flags & TEXT_NULL_TERMINATE) != 0;
    if (!convert_endings && sysmem_handlesize(handle) == 0) {
        // Most texts are UTF-8 kept as they are: they are read straight into the empty
        // handle, without a copy of a large document on the way. Others go the way
        // below from the same bytes.
        if (sysmem_resizehandle(handle, (long)length + 1) != 0) return RUV_ERR_GENERIC;
        sysfile_offset n = length;
        const ruv_err err = sysfile_read(file, &n, *handle);
        if (err != 0 && err != SYSFILE_ERR_EOF) {
            sysmem_resizehandle(handle, 0);
            return RUV_ERR_GENERIC;
        }
        char *text = *handle;
        const bool as_read = (flags & TEXT_ENCODING_USE_FILE) != 0;
        if (as_read || charset_isvalidutf8(text, (long)n, nullptr)) {
            long size = (long)n;
            if (!as_read && starts_with_utf8_bom(text, (size_t)size)) {
                std::memmove(text, text + 3, (size_t)size - 3);
                size -= 3;
            }
            if (sysmem_resizehandle(handle, size + (terminate ? 1 : 0)) != 0) {
                sysmem_resizehandle(handle, 0);
                return RUV_ERR_GENERIC;
            }
            if (terminate) (*handle)[size] = 0;
            return 0;
        }
        bytes.assign(text, (size_t)n);
        sysmem_resizehandle(handle, 0);
    } else if (!read_bytes(file, length, convert_endings, bytes)) {
        return RUV_ERR_GENERIC;
    }

    // The encoding is settled before the line endings, so that the endings of a
    // two-byte encoding are converted as characters and not as single bytes.
    if (!(flags & TEXT_ENCODING_USE_FILE) && !to_utf8(bytes)) return RUV_ERR_GENERIC;

    // A text without "\r" already has the ending "\n" everywhere.
    const bool unchanged =
        std::strcmp(line_ending(flags), "\n") == 0 && !std::memchr(bytes.data(), '\r', bytes.size());
    if (convert_endings && !unchanged) {
        std::string converted;
        converted.reserve(bytes.size() + 32);
        bool pending_cr = false;
        convert_line_endings(bytes.data(), bytes.size(), line_ending(flags), pending_cr, converted);
        bytes.swap(converted);
    }

    if (sysmem_resizehandle(handle, (long)bytes.size() + (terminate ? 1 : 0)) != 0) return RUV_ERR_GENERIC;
    std::copy(bytes.begin(), bytes.end(), *handle);
    if (terminate) (*handle)[bytes.size()] = 0;
    return 0;
}

bool write_all(sysfile *file, const char *bytes, size_t length)
{
    sysfile_offset n = (sysfile_offset)length;
    return sysfile_write(file, &n, bytes) == 0 && n == (sysfile_offset)length;
}

ruv_err write_text(sysfile *file, ruv_handle handle, long flags)
{
    size_t length = (size_t)sysmem_handlesize(handle);
    const char *text = *handle;
    if (length > 0 && text[length - 1] == 0) length--;

    if (flags == 0) {
        if (!write_all(file, text, length)) return RUV_ERR_GENERIC;
    } else {
        const char *ending = line_ending(flags);
        std::string buffer;
        buffer.reserve(kBlock + 2);
        bool pending_cr = false;
        for (size_t i = 0; i < length;) {
            size_t piece = std::min(kBlock / 2, length - i);
            convert_line_endings(text + i, piece, ending, pending_cr, buffer);
            i += piece;
            if (buffer.size() > kBlock - 1) {
                if (!write_all(file, buffer.data(), buffer.size())) return RUV_ERR_GENERIC;
                buffer.clear();
            }
        }
        if (!buffer.empty() && !write_all(file, buffer.data(), buffer.size())) return RUV_ERR_GENERIC;
    }

    sysfile_offset at = 0;
    if (sysfile_getpos_64(file, &at) == 0) sysfile_seteof_64(file, at);
    return 0;
}

}  // namespace

ruv_err sysfile_readtextfile(sysfile *file, ruv_handle handle, long maximum, long flags)
{
    if (!file || !handle) return 0;
    try {
        return read_text(file, handle, maximum, flags);
    } catch (const std::bad_alloc &) {
        return RUV_ERR_GENERIC;
    } catch (const std::length_error &) {
        return RUV_ERR_GENERIC;
    }
}

ruv_err sysfile_writetextfile(sysfile *file, ruv_handle handle, long flags)
{
    if (!file || !handle) return 0;
    try {
        return write_text(file, handle, flags);
    } catch (const std::bad_alloc &) {
        return RUV_ERR_GENERIC;
    }
}
