// The JSON writer: dictionaries, atom arrays and atoms written in the system's fixed
// layout (tab indentation, " : " between key and value, "[ a, b ]" arrays) into one
// handle that doubles as it fills.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "kernel/text/json_writer_stream.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct _jsonwriter {
    object ob;
    int64_t depth;
    ruv_handle output;
    int64_t length;
    long entrywritten;
    long detached;
    // Beyond the layout proper: containers being written, against cycles and runaway
    // depth; and the output's size, kept here so that appending needs no call.
    long nesting;
    int64_t capacity;
    std::vector<const void *> *open;   // the containers being written, outermost first
    const jsonwriter_stream *streams;  // arrays written from their streams (not owned)
    long nstreams;
};

namespace {

ruvclass *g_writer_class = nullptr;

// Deepest nesting of containers written; deeper ones are refused (a dictionary that
// holds itself through an array would otherwise recurse forever).
constexpr long k_max_nesting = 4096;
constexpr long k_max_tabs = 511;

void writer_free(jsonwriter *w)
{
    if (w->output && !w->detached) sysmem_freehandle(w->output);
    w->output = nullptr;
    delete w->open;
    w->open = nullptr;
}

void register_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvclass *c = class_new("jsonwriter", reinterpret_cast<method>(jsonwriter_new),
                                reinterpret_cast<method>(writer_free), static_cast<long>(sizeof(jsonwriter)),
                                nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonwriter_writedictionary), "writedictionary",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonwriter_writeatomarray), "writeatomarray",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonwriter_writeatom), "writeatom", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonwriter_getoutput), "getoutput", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonwriter_detachoutput), "detachoutput", atomtype_cant,
                        0);
        class_register(gensym("nobox"), c);
        g_writer_class = c;
    });
}

bool usable(jsonwriter *w)
{
    return w && w->output && *w->output;
}

// Grows the output to twice what is needed.
[[gnu::noinline]] bool grow(jsonwriter *w, size_t n)
{
    const auto need = static_cast<long>(w->length + static_cast<int64_t>(n) + 1);
    if (sysmem_resizehandle(w->output, 2 * need) != 0) {
        error("jsonwriter: out of memory for %ld bytes", 2 * need);
        return false;
    }
    w->capacity = 2 * need;
    return true;
}

// Room for n more bytes and the terminating zero: where they go, or null.
inline char *room(jsonwriter *w, size_t n)
{
    if (w->length + static_cast<int64_t>(n) + 1 > w->capacity) [[unlikely]] {
        if (!grow(w, n)) return nullptr;
    }
    return *w->output + w->length;
}

// Appends n bytes. The zero after the text is written once a call of the writer's
// interface is done (terminate), not after every piece.
inline bool put(jsonwriter *w, const char *text, size_t n)
{
    char *p = room(w, n);
    if (!p) return false;
    std::memcpy(p, text, n);
    w->length += static_cast<int64_t>(n);
    return true;
}

inline bool put(jsonwriter *w, const char *text)
{
    return put(w, text, std::strlen(text));
}

void terminate(jsonwriter *w)
{
    (*w->output)[w->length] = '\0';
}

bool indent(jsonwriter *w)
{
    static const std::string tabs(k_max_tabs, '\t');
    const int64_t n = w->depth < 0 ? 0 : (w->depth > k_max_tabs ? k_max_tabs : w->depth);
    return put(w, tabs.data(), static_cast<size_t>(n));
}

// Bytes a JSON string cannot hold as they are: control characters, '"' and '\\'.
constexpr auto k_escaped = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// The escape of byte c in a JSON string into out; its length.
size_t escape_of(unsigned char c, bool first, char *out)
{
    if (!first) {
        char e = 0;
        switch (c) {
            case '\b':
                e = 'b';
                break;
            case '\t':
                e = 't';
                break;
            case '\n':
                e = 'n';
                break;
            case '\r':
                e = 'r';
                break;
            case '\f':
                e = 'f';
                break;
            case '"':
                e = '"';
                break;
            case '\\':
                e = '\\';
                break;
            default:
                break;
        }
        if (e) {
            out[0] = '\\';
            out[1] = e;
            return 2;
        }
    }
    static const char hex[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'u';
    out[2] = '0';
    out[3] = '0';
    out[4] = hex[c >> 4];
    out[5] = hex[c & 15];
    return 6;
}

#if defined(__SSE2__)
// Bytes of the 16 at p that need an escape, one bit each.
inline unsigned special_mask(__m128i v)
{
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0x80 + 0x20));
    // Control characters: below 0x20 unsigned, compared signed after the bias.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmplt_epi8(_mm_xor_si128(v, bias), limit));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// The 16 bytes at p, which may run past the end of the text but not past its memory
// page (so they can always be read); only the bytes of the text are used.
__attribute__((no_sanitize("address"))) inline __m128i load_within_page(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
#endif

// Length of the run at p (of at most n bytes) that needs no escape.
inline size_t plain_run(const unsigned char *p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const unsigned mask = special_mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    if (i < n && (reinterpret_cast<uintptr_t>(p + i) & 4095) <= 4096 - 16) {
        const unsigned mask = special_mask(load_within_page(p + i)) | (~0u << (n - i));
        return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < n && !k_escaped[p[i]]) ++i;
    return i;
}

// A JSON string, after an optional prefix inside the quotes: backspace, tab, line feed,
// carriage return, '"' and '\' escaped; so are the other control characters, which the
// reader would otherwise drop. With escape_first the first character is written as a \u
// escape, so that the reader takes the text for a string and not for a separator or
// an argument.
bool put_string(jsonwriter *w, const char *text, bool escape_first = false, const char *prefix = nullptr)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t left = std::strlen(text);
    const size_t plen = prefix ? std::strlen(prefix) : 0;
    // The common case, a text without anything to escape, is one copy.
    char *out = room(w, left + plen + 2);
    if (!out) return false;
    *out++ = '"';
    if (plen) {
        std::memcpy(out, prefix, plen);
        out += plen;
    }
    w->length += static_cast<int64_t>(1 + plen);
    bool first = escape_first;
    while (left > 0) {
        const size_t run = first ? 0 : plain_run(p, left);
        if (run) {
            out = room(w, run + 1);
            if (!out) return false;
            std::memcpy(out, p, run);
            w->length += static_cast<int64_t>(run);
            p += run;
            left -= run;
            if (left == 0) break;
        }
        out = room(w, 6 + 1);
        if (!out) return false;
        w->length += static_cast<int64_t>(escape_of(*p, first, out));
        first = false;
        ++p;
        --left;
    }
    out = room(w, 1);
    if (!out) return false;
    *out = '"';
    w->length += 1;
    return true;
}

// True when the reader would take the text of a string for something else: a
// semicolon, a comma or a dollar argument.
bool reads_as_nonstring(const char *t)
{
    if ((t[0] == ';' || t[0] == ',') && t[1] == '\0') return true;
    return t[0] == '$' && t[1] >= '1' && t[1] <= '9' && (t[2] == '\0' || t[2] < '1' || t[2] > '9');
}

// "%0.15f" of v into buf without its trailing zeros (one digit stays after the point),
// for |v| < 10^4: v is m * 2^e exactly, so v * 10^15 is m * 10^15 * 2^e, an integer of
// at most 103 bits before the shift, rounded half to even as the standard conversions
// do. The length, or 0 when v is out of that range.
size_t fixed15(double v, char *buf)
{
    const double mag = v < 0 ? -v : v;
    if (!(mag < 1e4)) return 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e;
    if (exponent == 0) {
        e = -1074;
    } else {
        m |= uint64_t{1} << 52;
        e = exponent - 1075;
    }
    constexpr uint64_t p15 = 1000000000000000ULL;
    unsigned __int128 n = static_cast<unsigned __int128>(m) * p15;
    uint64_t q;
    if (e >= 0) {
        q = static_cast<uint64_t>(n << e);  // an integer below 10^4: no overflow
    } else {
        const int shift = -e;
        if (shift >= 128) {
            q = 0;
        } else {
            const unsigned __int128 quotient = n >> shift;
            const unsigned __int128 rest = n - (quotient << shift);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            q = static_cast<uint64_t>(quotient);
            if (rest > half || (rest == half && (q & 1))) ++q;
        }
    }
    char *p = buf;
    if (negative) *p++ = '-';
    const uint64_t ip = q / p15;
    uint64_t frac = q % p15;
    p = std::to_chars(p, p + 24, ip).ptr;
    *p++ = '.';
    // Trailing zeros of the fifteen digits go, but one digit stays after the point.
    int digits = 15;
    if (frac == 0) {
        *p++ = '0';
        return static_cast<size_t>(p - buf);
    }
    if (frac % 100000000 == 0) {
        frac /= 100000000;
        digits -= 8;
    }
    if (frac % 10000 == 0) {
        frac /= 10000;
        digits -= 4;
    }
    if (frac % 100 == 0) {
        frac /= 100;
        digits -= 2;
    }
    if (frac % 10 == 0) {
        frac /= 10;
        digits -= 1;
    }
    // The digits, zero-padded on the left, two at a time from the right.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = digits;
    while (i >= 2) {
        const uint64_t d = frac % 100;
        frac /= 100;
        i -= 2;
        p[i] = pairs[2 * d];
        p[i + 1] = pairs[2 * d + 1];
    }
    if (i == 1) p[0] = static_cast<char>('0' + frac);
    p += digits;
    return static_cast<size_t>(p - buf);
}

bool put_float(jsonwriter *w, double v)
{
    if (!std::isfinite(v)) {
        warn("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        return put(w, "0.", 2);
    }
    char buf[400];
    size_t n = fixed15(v, buf);
    if (n) return put(w, buf, n);
    n = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15).ptr - buf);
    char *end = buf + n;
    // Trailing zeros go, but one digit stays after the point.
    while (end - buf > 2 && end[-1] == '0' && end[-2] != '.') --end;
    return put(w, buf, static_cast<size_t>(end - buf));
}

bool put_long(jsonwriter *w, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return put(w, buf, static_cast<size_t>(r.ptr - buf));
}

bool is_live(void *o)
{
    return o && !object_isnogood(o);
}

// Values held by the containers being written: the containers own them, so the
// object's own magic is check enough (a look-up in the live-object registry per value
// would cost more than writing it).
ruvclass *held_class(void *o)
{
    auto *x = static_cast<object *>(o);
    if (!x || !object_magic_ok(x) || !x->mlist) return nullptr;
    return reinterpret_cast<ruvclass *>(x->mlist[-1].sel);
}

// Marks a container as being written. False (with an error, and "null" written in its
// place) when it is already being written further out, which would never end, or when
// containers nest too deep.
bool enter(jsonwriter *w, const void *container)
{
    if (w->nesting >= k_max_nesting) {
        error("jsonwriter: dictionaries and arrays nested deeper than %ld levels are not written",
              k_max_nesting);
        put(w, "null", 4);
        return false;
    }
    for (const void *c : *w->open) {
        if (c == container) {
            error("jsonwriter: a dictionary or array that holds itself is written as null");
            put(w, "null", 4);
            return false;
        }
    }
    w->open->push_back(container);
    ++w->nesting;
    return true;
}

void leave(jsonwriter *w)
{
    w->open->pop_back();
    --w->nesting;
}

long write_dictionary(jsonwriter *w, dictionary *d);
long write_atomarray(jsonwriter *w, atomarray *a);
long write_atom(jsonwriter *w, const atom *a);

struct EntryWalk {
    jsonwriter *w;
    long result;
};

long write_member(jsonwriter *w, const char *key, const atom *value);

long write_entry(dictionary_entry *e, void *arg)
{
    auto *walk = static_cast<EntryWalk *>(arg);
    if (write_member(walk->w, e->key ? e->key->name : "", &e->value) != 0) walk->result = -1;
    return 0;
}

// One key and its value inside a dictionary being written: the separator from the
// member before, the indentation, the key, the value.
long write_member(jsonwriter *w, const char *key, const atom *value)
{
    const size_t keylen = std::strlen(key);
    const int64_t tabs = w->depth < 0 ? 0 : (w->depth > k_max_tabs ? k_max_tabs : w->depth);
    // The separator, the indentation and a key needing no escape in one piece.
    char *out = keylen < 4096 ? room(w, 2 + static_cast<size_t>(tabs) + keylen + 5) : nullptr;
    if (out && plain_run(reinterpret_cast<const unsigned char *>(key), keylen) == keylen) {
        char *const start = out;
        if (w->entrywritten) {
            out[0] = ',';
            out[1] = '\n';
            out += 2;
        }
        std::memset(out, '\t', static_cast<size_t>(tabs));
        out += tabs;
        *out++ = '"';
        std::memcpy(out, key, keylen);
        out += keylen;
        std::memcpy(out, "\" : ", 4);
        out += 4;
        w->length += out - start;
    } else {
        if (w->entrywritten) put(w, ",\n", 2);
        indent(w);
        put_string(w, key);
        put(w, " : ", 3);
    }
    w->entrywritten = 1;
    return write_atom(w, value);
}

// The braces of a dictionary around the members members() writes, one level deeper.
template <class Members>
long write_braced(jsonwriter *w, const void *container, Members &&members)
{
    if (!enter(w, container)) return -1;
    indent(w);
    put(w, "{\n", 2);
    ++w->depth;
    const long saved = w->entrywritten;
    w->entrywritten = 0;
    const long result = members();
    w->entrywritten = saved;
    --w->depth;
    put(w, "\n", 1);
    indent(w);
    put(w, "}\n", 2);
    leave(w);
    return result;
}

long write_dictionary(jsonwriter *w, dictionary *d)
{
    return write_braced(w, d, [&] {
        EntryWalk walk{w, 0};
        dictionary_read_entries_locked(d, write_entry, &walk);
        return walk.result;
    });
}

const jsonwriter_stream *stream_of(jsonwriter *w, const atomarray *a)
{
    for (long i = 0; i < w->nstreams; ++i)
        if (w->streams[i].placeholder == a) return &w->streams[i];
    return nullptr;
}

// The array's elements as its stream gives them, each written as an element of the
// array would be and handed back at once.
long write_streamed(jsonwriter *w, atomarray *a, const jsonwriter_stream &s)
{
    if (!enter(w, a)) return -1;
    long result = 0;
    put(w, "[ ", 2);
    ++w->depth;
    long i = 0;
    while (object *element = s.next(s.arg)) {
        if (i++ > 0) put(w, ", ", 2);
        atom value;
        atom_setobj(&value, element);
        if (!s.key) {
            if (write_atom(w, &value) != 0) result = -1;
        } else {
            // A dictionary of the one key, as write_dictionary writes it; its value is
            // written as a dictionary's value, never a failure.
            write_braced(w, &value, [&] {
                write_member(w, s.key->name, &value);
                return 0L;
            });
        }
        s.done(s.arg, element);
    }
    --w->depth;
    put(w, " ]", 2);
    leave(w);
    return result;
}

long write_atomarray(jsonwriter *w, atomarray *a)
{
    if (w->nstreams > 0) [[unlikely]] {
        if (const jsonwriter_stream *s = stream_of(w, a)) return write_streamed(w, a, *s);
    }
    if (!enter(w, a)) return -1;
    long result = 0;
    put(w, "[ ", 2);
    ++w->depth;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &ac, &av);
    static ruvclass *const dictionary_class = dictionary_getclass();
    for (long i = 0; i < ac; ++i) {
        // Elements are wanted soon: their blocks are fetched a few elements ahead, and
        // a little later, once a dictionary's own block has come, its values.
        if (i + 8 < ac && av[i + 8].type == atomtype_obj) {
            const char *o = static_cast<const char *>(av[i + 8].value.v_obj);
            for (int line = 0; line < 5; ++line) __builtin_prefetch(o + 64 * line);
        }
        if (i + 4 < ac && av[i + 4].type == atomtype_obj &&
            held_class(av[i + 4].value.v_obj) == dictionary_class)
            dictionary_prefetch_values(static_cast<dictionary *>(av[i + 4].value.v_obj), 0);
        // And two ahead, a level deeper: the values of a dictionary that wraps one.
        if (i + 2 < ac && av[i + 2].type == atomtype_obj &&
            held_class(av[i + 2].value.v_obj) == dictionary_class)
            dictionary_prefetch_values(static_cast<dictionary *>(av[i + 2].value.v_obj), 1);
        if (i > 0) put(w, ", ", 2);
        if (write_atom(w, av + i) != 0) result = -1;
    }
    --w->depth;
    put(w, " ]", 2);
    leave(w);
    return result;
}

}  // namespace

jsonwriter *jsonwriter_new(void)
{
    register_class();
    if (!g_writer_class) return nullptr;
    auto *w = static_cast<jsonwriter *>(object_alloc(g_writer_class));
    if (!w) return nullptr;
    w->output = sysmem_newhandle(1);
    w->open = new (std::nothrow) std::vector<const void *>();
    if (!w->output || !w->open) {
        object_free(w);
        return nullptr;
    }
    (*w->output)[0] = '\0';
    w->capacity = 1;
    return w;
}

long jsonwriter_write(jsonwriter *w, const char *text)
{
    if (!usable(w) || !text) return -1;
    const bool ok = put(w, text);
    terminate(w);
    return ok ? 0 : -1;
}

long jsonwriter_writedictionary(jsonwriter *w, dictionary *d)
{
    if (!usable(w) || !is_live(d)) return -1;
    write_dictionary(w, d);
    terminate(w);
    return 0;
}

long jsonwriter_writeatomarray(jsonwriter *w, atomarray *a)
{
    if (!usable(w) || !is_live(a)) return -1;
    write_atomarray(w, a);
    terminate(w);
    return 0;
}

namespace {

long write_atom(jsonwriter *w, const atom *a)
{
    switch (a->type) {
        case atomtype_none:
            put(w, "null", 4);
            return 0;
        case atomtype_long:
            put_long(w, static_cast<long long>(a->value.v_long));
            return 0;
        case atomtype_float:
            put_float(w, a->value.v_float);
            return 0;
        case atomtype_sym: {
            symbol *s = a->value.v_sym;
            if (!s) {
                put(w, "\"\"", 2);
                return 0;
            }
            const char *t = s->name;
            if ((t[0] == ';' || t[0] == ',' || t[0] == '$') && t[1] == '\0') {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\"\\u%.4x\"",
                              static_cast<unsigned>(static_cast<unsigned char>(t[0])));
                put(w, buf);
                return 0;
            }
            put_string(w, t);
            return 0;
        }
        case atomtype_obj: {
            void *o = a->value.v_obj;
            ruvclass *c = held_class(o);
            if (!c) {
                put(w, "null", 4);
                return -1;
            }
            if (c == dictionary_getclass()) {
                write_dictionary(w, static_cast<dictionary *>(o));
                return 0;
            }
            if (c == atomarray_getclass()) {
                write_atomarray(w, static_cast<atomarray *>(o));
                return 0;
            }
            if (c == string_getclass()) {
                const char *t = string_getptr(static_cast<string *>(o));
                if (!t) {
                    put(w, "\"\"", 2);
                    return 0;
                }
                put_string(w, t, reads_as_nonstring(t));
                return 0;
            }
            put_string(w, c->name ? c->name->name : "");
            return -1;
        }
        case atomtype_semi:
            put(w, "\";\"", 3);
            return -1;
        case atomtype_comma:
            put(w, "\",\"", 3);
            return -1;
        case atomtype_dollar: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "\"$%lld\"", static_cast<long long>(a->value.v_long));
            put(w, buf);
            return -1;
        }
        case atomtype_dollsym: {
            symbol *s = a->value.v_sym;
            if (!s) {
                put(w, "\"\"", 2);
                return -1;
            }
            put_string(w, s->name, false, "$");
            return -1;
        }
        default:
            error("jsonwriter_writeatom: unsupported atom type: %d", a->type);
            put(w, "null", 4);
            return -1;
    }
}

}  // namespace

long jsonwriter_writeatom(jsonwriter *w, const atom *a)
{
    if (!usable(w) || !a) return -1;
    const long r = write_atom(w, a);
    terminate(w);
    return r;
}

long jsonwriter_getoutput(jsonwriter *w, ruv_handle *out)
{
    if (!usable(w) || !out) return -1;
    if (sysmem_resizehandle(w->output, static_cast<long>(w->length + 1)) == 0) w->capacity = w->length + 1;
    (*w->output)[w->length] = '\0';
    *out = w->output;
    return 0;
}

long jsonwriter_detachoutput(jsonwriter *w, long flag)
{
    if (!w) return -1;
    w->detached = flag != 0;
    return 0;
}

void jsonwriter_reserve(jsonwriter *w, long bytes)
{
    if (!usable(w) || bytes <= w->capacity || bytes > JSON_FILE_MAXSIZE) return;
    if (sysmem_resizehandle(w->output, bytes) == 0) w->capacity = bytes;
}

void jsonwriter_setstreams(jsonwriter *w, const jsonwriter_stream *streams, long count)
{
    if (!w) return;
    w->streams = count > 0 ? streams : nullptr;
    w->nstreams = count > 0 && streams ? count : 0;
}

long jsonwriter_getlength(jsonwriter *w)
{
    return w ? static_cast<long>(w->length) : 0;
}

void jsonwriter_initclass(void)
{
    register_class();
}
