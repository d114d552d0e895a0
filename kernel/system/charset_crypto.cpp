// Byte encodings through the crypto library: MD5 and SHA-256 digests as hexadecimal text and
// base 64 through its base-64 filter over memory streams. The library is opened and
// set up on the first of these calls, not at start-up.
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "ruv/charset.h"
#include "ruv/sysmem.h"

namespace {

// Turns blocks of bytes into digest text or base 64, and base 64 back into bytes, handing each
// result over in a new sysmem block. The digest calls share one hexadecimal routine; the two
// base-64 directions each push a filter onto a memory stream, take the result out and free the
// chain. Outputs are cleared before the arguments are checked, so after an error the caller's
// pointer is null. crypto_ready comes before the library is used, and its once flag makes
// concurrent first callers wait until the set-up is done.
void crypto_ready()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_crypto(
            OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
            nullptr);
    });
}

bool is_b64_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_line_space(unsigned char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

// The filter decodes what it can of a damaged text and stops without a word, so the
// text is checked first: alphabet characters in groups of four, at most two "="
// closing the last group, and (with line breaks allowed) white space between them.
bool is_b64_text(const char *text, long length, bool linebreaks)
{
    long chars = 0, padding = 0;
    for (long i = 0; i < length; i++) {
        auto c = (unsigned char)text[i];
        if (linebreaks && is_line_space(c)) continue;
        // Once a "=" is counted, a further alphabet character fails the text: "TQ==TWFu" is
        // refused at its second "T".
        if (c == '=') {
            padding++;
        } else if (is_b64_char(c) && padding == 0) {
            chars++;
        } else {
            return false;
        }
    }
    // "TWE=" passes with three characters and one "=", four in all; "TQ=" makes only three and is
    // refused.
    return padding <= 2 && (chars + padding) % 4 == 0 && (padding == 0 || chars % 4 != 0);
}

}  // namespace

namespace {

// The digest of the bytes as lower-case hexadecimal digits in a new text.
ruv_err hex_digest(const void *data, long length, const EVP_MD *kind, unsigned int expected, char **out)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data, (size_t)length, digest, &size, kind, nullptr) || size != expected)
        return RUV_ERR_GENERIC;
    // Two digits a byte and a closing zero: 33 bytes for MD5, 65 for SHA-256.
    char *text = static_cast<char *>(sysmem_newptr((long)(2 * size + 1)));
    if (!text) return RUV_ERR_OUT_OF_MEMORY;
    static const char hex[] = "0123456789abcdef";
    for (unsigned i = 0; i < size; i++) {
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0xF];
    }
    text[2 * size] = 0;
    *out = text;
    return 0;
}

}  // namespace

// Empty input is an error here, whereas sha256_hash accepts it.
ruv_err md5_hash(const void *data, long length, char **out)
{
    if (out) *out = nullptr;
    if (!data || !out || length <= 0) return RUV_ERR_GENERIC;
    crypto_ready();
    return hex_digest(data, length, EVP_md5(), 16, out);
}

ruv_err sha256_hash(const void *data, long length, char **out)
{
    if (out) *out = nullptr;
    if (!out || length < 0 || (!data && length > 0)) return RUV_ERR_GENERIC;
    crypto_ready();
    // With a length of zero the data pointer may be null, so a valid pointer stands in for it.
    return hex_digest(length ? data : "", length, EVP_sha256(), 32, out);
}

// The length given back counts the closing zero: the three bytes "Man" without line breaks become
// "TWFu" and a length of 5.
ruv_err b64_doencode(const void *data, long length, char **out, long *outlength, long linebreaks)
{
    if (out) *out = nullptr;
    if (outlength) *outlength = 0;
    if (!out || length < 0 || (!data && length > 0) || length > INT_MAX) return RUV_ERR_GENERIC;
    crypto_ready();
    BIO *b64 = BIO_new(BIO_f_base64());
    BIO *mem = BIO_new(BIO_s_mem());
    // BIO_free accepts null, so this one branch covers either stream failing.
    if (!b64 || !mem) {
        BIO_free(b64);
        BIO_free(mem);
        return RUV_ERR_OUT_OF_MEMORY;
    }
    // Without this flag the filter puts a newline after every 64 characters and at the end.
    if (!linebreaks) BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO *chain = BIO_push(b64, mem);
    // The flush writes out the last, incomplete group with its padding; without it a text whose
    // length is not a multiple of three would lose its end.
    bool ok = (length == 0 || BIO_write(chain, data, (int)length) == (int)length) && BIO_flush(chain) == 1;
    BUF_MEM *encoded = nullptr;
    // The buffer still belongs to the memory stream and has no closing zero, so it is copied into
    // a cleared block one byte longer before the chain is freed.
    BIO_get_mem_ptr(mem, &encoded);
    ruv_err err = RUV_ERR_GENERIC;
    if (ok && encoded) {
        long size = (long)encoded->length + 1;
        char *text = static_cast<char *>(sysmem_newptrclear(size));
        if (text) {
            if (encoded->length > 0) memcpy(text, encoded->data, encoded->length);
            *out = text;
            if (outlength) *outlength = size;
            err = 0;
        } else {
            err = RUV_ERR_OUT_OF_MEMORY;
        }
    }
    BIO_free_all(chain);
    return err;
}

ruv_err b64_encode_nonl(const void *data, long length, char **out, long *outlength)
{
    return b64_doencode(data, length, out, outlength, 0);
}

// Unlike the encoder's, this length counts the decoded bytes alone.
ruv_err b64_dounencode(const char *text, long length, char **out, long *outlength, long linebreaks)
{
    if (out) *out = nullptr;
    if (outlength) *outlength = 0;
    if (!out || length < 0 || (!text && length > 0) || length > INT_MAX) return RUV_ERR_GENERIC;
    if (!is_b64_text(text, length, linebreaks != 0)) return RUV_ERR_GENERIC;
    // Four characters give at most three bytes, so the text's own length is room enough and leaves
    // a zero after the data.
    char *bytes = static_cast<char *>(sysmem_newptrclear(length > 0 ? length : 1));
    if (!bytes) return RUV_ERR_OUT_OF_MEMORY;
    if (length == 0) {
        *out = bytes;
        return 0;
    }
    crypto_ready();
    BIO *b64 = BIO_new(BIO_f_base64());
    BIO *mem = BIO_new_mem_buf(text, (int)length);
    if (!b64 || !mem) {
        BIO_free(b64);
        BIO_free(mem);
        sysmem_freeptr(bytes);
        return RUV_ERR_OUT_OF_MEMORY;
    }
    if (!linebreaks) BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO *chain = BIO_push(b64, mem);
    long total = 0;
    for (;;) {
        int n = BIO_read(chain, bytes + total, (int)(length - total));
        if (n <= 0) break;
        total += n;
        if (total >= length) break;
    }
    BIO_free_all(chain);
    *out = bytes;
    if (outlength) *outlength = total;
    return 0;
}

ruv_err b64_unencode_nonl(const char *text, long length, char **out, long *outlength)
{
    return b64_dounencode(text, length, out, outlength, 0);
}
