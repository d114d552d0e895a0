// Conversion between named character sets through the system's iconv: the
// "charset_converter" class, one-shot conversions, and the two Mac Roman <-> UTF-8
// converters kept for the life of the process.
#include "ruv/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Every conversion ends in convert(), which drives the one iconv descriptor a converter object
// owns. make_class interns the names and registers the class once; charset_converter_new makes
// sure of that, then converter_new turns the two symbols into iconv names and opens the
// descriptor. charset_convert makes and frees a converter on each call, while the Mac Roman
// functions share two cached ones under a lock. These symbols stay null until charset_init has
// run, and converted text comes back in sysmem blocks that the caller frees.
symbol *ps_charset_utf_8 = nullptr;
symbol *ps_charset_utf_16 = nullptr;
symbol *ps_charset_utf_16be = nullptr;
symbol *ps_charset_utf_16le = nullptr;
symbol *ps_charset_iso_8859_1 = nullptr;
symbol *ps_charset_us_ascii = nullptr;
symbol *ps_charset_macroman = nullptr;
symbol *ps_charset_ms_ansi = nullptr;
symbol *ps_charset_shift_jis = nullptr;
symbol *ps_charset_binary = nullptr;

struct _charset_converter {
    object ob;
    iconv_t cd;  // (iconv_t)-1 when none
    // Both names point at the iconv names in kEncodings, such as "MACINTOSH" rather than
    // "macroman"; they are literals and are not freed with the object.
    const char *source;
    const char *destination;
};

namespace {

// The encodings the converter accepts and their iconv names. glibc knows Mac Roman
// only as "MACINTOSH".
struct Encoding {
    const char *name;
    const char *iconv_name;
    // The address of the global symbol, through which make_class stores the interned name.
    symbol **sym;
};
// Plain "utf-16" means big-endian here: "A" becomes the bytes 00 41, with no byte-order mark in
// front.
const Encoding kEncodings[] = {
    {"utf-8", "UTF-8", &ps_charset_utf_8},
    {"utf-16", "UTF-16BE", &ps_charset_utf_16},
    {"utf-16be", "UTF-16BE", &ps_charset_utf_16be},
    {"utf-16le", "UTF-16LE", &ps_charset_utf_16le},
    {"iso-8859-1", "ISO-8859-1", &ps_charset_iso_8859_1},
    {"us-ascii", "US-ASCII", &ps_charset_us_ascii},
    {"macroman", "MACINTOSH", &ps_charset_macroman},
    {"ms-ansi", "MS-ANSI", &ps_charset_ms_ansi},
    {"shift_jis", "SHIFT_JIS", &ps_charset_shift_jis},
};

ruvclass *s_converter_class = nullptr;
std::once_flag s_init_once;

// Symbols are compared by pointer, since equal names intern to the same symbol. The match is
// exact, so "UTF-8" in capitals finds nothing.
const char *iconv_name_of(symbol *s)
{
    if (!s) return nullptr;
    for (const Encoding &e : kEncodings)
        if (s == gensym(e.name)) return e.iconv_name;
    return nullptr;
}

void *converter_new(symbol *source, symbol *destination)
{
    const char *from = iconv_name_of(source);
    const char *to = iconv_name_of(destination);
    if (!from || !to) {
        error("charset: could not create new converter (bad or no character set supplied)");
        return nullptr;
    }
    // iconv_open takes the destination first. It runs before the object is allocated, so a refused
    // pair leaves nothing to undo, and a failed allocation only has to close the descriptor.
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
        error("charset: could not create new converter (error initializing converter)");
        return nullptr;
    }
    auto *x = static_cast<charset_converter *>(object_alloc(s_converter_class));
    if (!x) {
        iconv_close(cd);
        return nullptr;
    }
    x->cd = cd;
    x->source = from;
    x->destination = to;
    return x;
}

void converter_free(charset_converter *x)
{
    // The descriptor is closed once and then marked as none, the value charset_converter_convert
    // refuses.
    if (x->cd != (iconv_t)-1 && x->cd) iconv_close(x->cd);
    x->cd = (iconv_t)-1;
}

void *converter_convert_method(charset_converter *x, const char *text, long length, char **out,
                               long *outlength)
{
    // The error code travels in the pointer-sized return value that a method call gives back.
    return reinterpret_cast<void *>((intptr_t)charset_converter_convert(x, text, length, out, outlength));
}

void make_class()
{
    for (const Encoding &e : kEncodings) *e.sym = gensym(e.name);
    // "binary" has a symbol but no entry in kEncodings, so converter_new refuses it as a source or
    // destination.
    ps_charset_binary = gensym("binary");
    ruvclass *c = class_new("charset_converter", reinterpret_cast<method>(converter_new),
                            reinterpret_cast<method>(converter_free), (long)sizeof(charset_converter),
                            nullptr, atomtype_defsym, atomtype_defsym, 0);
    // Without a class s_converter_class stays null and charset_converter_new returns null from
    // then on, because call_once does not run this again.
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(converter_convert_method), "convert", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_converter_class = c;
}

// Converts in one pass into a working buffer that grows when iconv runs out of room,
// then copies the result into a block of its own size.
ruv_err convert(charset_converter *x, const char *text, long length, char **out, long *outlength)
{
    iconv(x->cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    // Keeps length * 4 + 16 below SYSMEM_MAXSIZE, so the size computed next can neither overflow
    // nor ask for too much.
    if (length > SYSMEM_MAXSIZE / 4 - 16) {
        error("charset: memory error allocating temporary character buffer");
        return RUV_ERR_OUT_OF_MEMORY;
    }
    // A first guess that seldom has to grow: 10 input bytes get 56, while Mac Roman to UTF-8 needs
    // at most 3 bytes for each one.
    long room = length * 4 + 16;
    char *work = static_cast<char *>(sysmem_newptr(room));
    if (!work) {
        error("charset: memory error allocating temporary character buffer");
        return RUV_ERR_OUT_OF_MEMORY;
    }
    char *in = const_cast<char *>(text);
    // iconv moves in and inleft past what it has consumed, so a retry after growing the buffer
    // goes on where the last call stopped.
    size_t inleft = (size_t)length;
    size_t used = 0;
    // Once the input is used up, a second stage calls iconv without input so that a stateful
    // encoding can write its closing shift sequence.
    bool flushing = false;
    for (;;) {
        // Worked out afresh on each pass, because growing the buffer may have moved it.
        char *o = work + used;
        size_t oleft = (size_t)room - used;
        size_t r =
            flushing ? iconv(x->cd, nullptr, nullptr, &o, &oleft) : iconv(x->cd, &in, &inleft, &o, &oleft);
        // Saved at once, before a later call can change errno.
        int e = errno;
        used = (size_t)(o - work);
        if (r == (size_t)-1 && e == E2BIG) {
            // Room doubles, 56 to 112 for example, unless that would pass SYSMEM_MAXSIZE. When
            // growing fails the old block is still ours and must be freed.
            char *bigger =
                room <= SYSMEM_MAXSIZE / 2 ? static_cast<char *>(sysmem_resizeptr(work, room * 2)) : nullptr;
            if (!bigger) {
                sysmem_freeptr(work);
                error("charset: memory error allocating temporary character buffer");
                return RUV_ERR_OUT_OF_MEMORY;
            }
            work = bigger;
            room *= 2;
            continue;
        }
        if (r != 0) {
            // Invalid or cut-short input (-1), or characters converted inexactly (a count).
            sysmem_freeptr(work);
            error("charset: error %d converting character encodings", r == (size_t)-1 ? e : (int)r);
            return RUV_ERR_GENERIC;
        }
        if (flushing) break;
        flushing = true;
    }
    // At least one byte is requested, so a conversion that yields nothing still returns a block of
    // its own.
    char *result = static_cast<char *>(sysmem_newptr(used > 0 ? (long)used : 1));
    if (!result) {
        sysmem_freeptr(work);
        error("charset: memory error allocating output character buffer");
        return RUV_ERR_OUT_OF_MEMORY;
    }
    memcpy(result, work, used);
    sysmem_freeptr(work);
    *out = result;
    // Counts the converted bytes only; no zero is added at this level.
    if (outlength) *outlength = (long)used;
    return 0;
}

// The two kept converters. iconv descriptors must not be used by two threads at once,
// so each conversion through them holds this lock.
std::mutex s_macroman_lock;
// Each is made on first use by macroman_convert, and both are read and set only while
// s_macroman_lock is held.
charset_converter *s_to_utf8 = nullptr;
charset_converter *s_from_utf8 = nullptr;

char *macroman_convert(charset_converter **cache, symbol *from, symbol *to, const char *text, long length,
                       long *outlength)
{
    if (outlength) *outlength = 0;
    if (!text) return nullptr;
    // A negative length takes in the closing zero: "abc" is converted as 4 bytes, and the length
    // reported for it is 4 as well.
    if (length < 0) length = (long)strlen(text) + 1;
    // Taken before the cache is tested, so two threads cannot both create the same converter.
    std::lock_guard guard(s_macroman_lock);
    if (!*cache) *cache = charset_converter_new(from, to);
    // The cache stays null after a failure, so the next call tries again.
    if (!*cache) return nullptr;
    char *converted = nullptr;
    long n = 0;
    // Length 0 skips the converter, which would refuse it, and gives an empty string instead.
    if (length > 0 && charset_converter_convert(*cache, text, length, &converted, &n) != 0) return nullptr;
    // One more byte so the result always reads as a zero-terminated text.
    char *result = static_cast<char *>(sysmem_newptr(n + 1));
    if (result) {
        if (n > 0) memcpy(result, converted, (size_t)n);
        result[n] = 0;
        if (outlength) *outlength = n;
    }
    sysmem_freeptr(converted);
    return result;
}

}  // namespace

long charset_init(void)
{
    std::call_once(s_init_once, make_class);
    return 0;
}

charset_converter *charset_converter_new(symbol *source, symbol *destination)
{
    charset_init();
    if (!s_converter_class) return nullptr;
    return static_cast<charset_converter *>(
        object_new(gensym("nobox"), gensym("charset_converter"), source, destination));
}

ruv_err charset_converter_convert(charset_converter *x, const char *text, long length, char **out,
                                  long *outlength)
{
    if (out) *out = nullptr;
    if (outlength) *outlength = 0;
    // An empty text is an error here, not an empty result; callers that allow one must handle it
    // first, as macroman_convert does.
    if (!x || !text || !out || length <= 0 || object_isnogood(x) || x->cd == (iconv_t)-1)
        return RUV_ERR_GENERIC;
    return convert(x, text, length, out, outlength);
}

ruv_err charset_convert(symbol *source, const char *text, long length, symbol *destination, char **out,
                        long *outlength)
{
    if (out) *out = nullptr;
    if (outlength) *outlength = 0;
    charset_converter *x = charset_converter_new(source, destination);
    if (!x) return RUV_ERR_GENERIC;
    char *converted = nullptr;
    long n = 0;
    ruv_err err = charset_converter_convert(x, text, length, &converted, &n);
    object_free(x);
    if (err != 0) return err;
    // Adds a closing zero only when the last byte is not one already, and counts it: 3 bytes "abc"
    // come back as 4, while text converted with its own zero keeps its length.
    if (n == 0 || converted[n - 1] != 0) {
        char *terminated = static_cast<char *>(sysmem_resizeptr(converted, n + 1));
        if (!terminated) {
            sysmem_freeptr(converted);
            error("charset: memory error allocating output character buffer");
            return RUV_ERR_OUT_OF_MEMORY;
        }
        converted = terminated;
        converted[n++] = 0;
    }
    *out = converted;
    if (outlength) *outlength = n;
    return 0;
}

char *charset_macromantoutf8(const char *text, long length, long *outlength)
{
    charset_init();
    return macroman_convert(&s_to_utf8, ps_charset_macroman, ps_charset_utf_8, text, length, outlength);
}

char *charset_utf8tomacroman(const char *text, long length, long *outlength)
{
    charset_init();
    return macroman_convert(&s_from_utf8, ps_charset_utf_8, ps_charset_macroman, text, length, outlength);
}

symbol *charset_macromantoutf8_sym(symbol *s)
{
    // Text that already reads as valid UTF-8, plain ASCII included, keeps its symbol, so
    // converting a name twice does no harm.
    if (!s || !s->name || charset_isvalidutf8(s->name, -1, nullptr)) return s;
    char *converted = charset_macromantoutf8(s->name, -1, nullptr);
    // On failure the caller gets the unconverted symbol back, so the result is null only when s
    // was.
    if (!converted) return s;
    symbol *result = gensym(converted);
    sysmem_freeptr(converted);
    return result;
}
