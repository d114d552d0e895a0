// Binbufs: the legacy class "binbuf", its storage of a type area and a value area in
// one handle, the raw append every other append goes through, the message appends with
// their symbol conversions, reading by position, deletion, and reading text into a
// binbuf with the atom lexer.
#include "ruv/binbuf.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/charset.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

messlist *g_binbuf_class = nullptr;
std::mutex g_binbuf_class_mutex;

// Raised by an append that could not grow the storage; the parse that caused it
// checks it after each batch.
thread_local bool t_binbuf_error = false;

constexpr uint64_t k_empty_size = 8;

bool has_value(long type)
{
    return type != atomtype_semi && type != atomtype_comma;
}

bool storable(long type)
{
    switch (type) {
        case atomtype_long:
        case atomtype_float:
        case atomtype_sym:
        case atomtype_obj:
        case atomtype_semi:
        case atomtype_comma:
        case atomtype_dollar:
        case atomtype_dollsym:
            return true;
        default:
            return false;
    }
}

unsigned char *bytes(binbuf *b)
{
    return reinterpret_cast<unsigned char *>(*b->storage);
}

bool valid(binbuf *b)
{
    return b && b->storage && *b->storage;
}

void set_empty(binbuf *b)
{
    b->valueoffset = k_empty_size;
    b->count = 0;
    b->used = k_empty_size;
    bytes(b)[0] = 0;
}

void define_binbuf_class()
{
    c_new(gensym("binbuf"), reinterpret_cast<method>(binbuf_free), static_cast<long>(sizeof(binbuf)), 0, 0);
    addmess(reinterpret_cast<method>(binbuf_set), "set", atomtype_gimme, 0);
    addmess(reinterpret_cast<method>(binbuf_append), "append", atomtype_gimme, 0);
}

// The "#" conversion of binbuf_insert, in place.
void convert_pound(atom *atoms, long n)
{
    for (long i = 0; i < n; ++i) {
        atom *a = atoms + i;
        if (a->type != atomtype_sym || !a->value.v_sym) continue;
        const char *t = a->value.v_sym->name;
        if (t[0] != '#' || t[1] < '0' || t[1] > '9') continue;
        if (t[2] == '\0') {
            a->type = atomtype_dollar;
            a->value.v_long = t[1] - '0';
        } else if (t[2] < '0' || t[2] > '9') {
            a->type = atomtype_dollsym;
            a->value.v_sym = gensym(t + 1);
        }
    }
}

// The quote a token leaves open: the lexers start every token unquoted and end it at
// the end of the text (or, the older one, at ";" and ","), so a token holding an odd
// number of unescaped quotes ran out while quoting. The offset of the quote that
// opened the run, or -1.
long open_quote_in(const char *t, long from, long to)
{
    bool quoting = false;
    long at = -1;
    for (long i = from; i < to; ++i) {
        if (t[i] == '\\') {
            ++i;
        } else if (t[i] == '"') {
            quoting = !quoting;
            if (quoting) at = i;
        }
    }
    return quoting ? at : -1;
}

// Line and character (both from 1) of an offset of the text.
void line_and_column(const char *t, long offset, long *line, long *column)
{
    long ln = 1, col = 1;
    for (long i = 0; i < offset; ++i) {
        if (t[i] == '\n' || (t[i] == '\r' && t[i + 1] != '\n')) {
            ++ln;
            col = 1;
        } else if (t[i] != '\r') {
            ++col;
        }
    }
    *line = ln;
    *column = col;
}

// The text of the handle as UTF-8: itself when valid, else read as Mac Roman, with the
// curly single quotes of that conversion made plain double quotes. False when the
// conversion fails.
bool utf8_text(const char *text, long length, std::string &converted, const char **out, long *outlength)
{
    if (length <= 0 || charset_isvalidutf8(text, length, nullptr)) {
        *out = text;
        *outlength = length;
        return true;
    }
    long n = 0;
    char *c = charset_macromantoutf8(text, length, &n);
    if (!c) return false;
    converted.assign(c, static_cast<size_t>(n));
    sysmem_freeptr(c);
    std::string r;
    r.reserve(converted.size());
    for (size_t i = 0; i < converted.size(); ++i) {
        if (i + 2 < converted.size() && static_cast<unsigned char>(converted[i]) == 0xE2 &&
            static_cast<unsigned char>(converted[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(converted[i + 2]) == 0x98 ||
             static_cast<unsigned char>(converted[i + 2]) == 0x99)) {
            r.push_back('"');
            i += 2;
            continue;
        }
        r.push_back(converted[i]);
    }
    converted.swap(r);
    *out = converted.data();
    *outlength = static_cast<long>(converted.size());
    return true;
}

long parse_into(binbuf *b, ruv_handle h, long length, bool separators_as_symbols)
{
    if (!valid(b)) return 1;
    if (!h || !*h || length <= 0) return 0;
    std::string converted;
    const char *text = nullptr;
    long n = 0;
    if (!utf8_text(*h, length, converted, &text, &n)) {
        object_error(reinterpret_cast<object *>(b), "text is neither UTF-8 nor Mac Roman");
        return 1;
    }
    t_binbuf_error = false;
    ruv_text::TokenBuffer token;
    // Every atom takes at least one byte of the text: a short text (a box's) needs a
    // batch of its own length, not the whole batch cleared.
    std::vector<atom> batch(static_cast<size_t>(std::min<long>(BINBUF_BATCH, n + 1)));
    char *cursor = const_cast<char *>(text);
    atom_long position = 0;
    long k = 0;
    auto flush = [&]() -> bool {
        if (k == 0) return true;
        binbuf_insq(b, k, batch.data(), 1, 1);
        k = 0;
        if (t_binbuf_error) {
            binbuf_clear(b);
            return false;
        }
        return true;
    };
    bool reported = false;
    for (;;) {
        const atom_long before = position;
        const long got = readatom(token.data(), &cursor, &position, n, &batch[static_cast<size_t>(k)]);
        if (!reported) {
            const long at = open_quote_in(text, static_cast<long>(before), static_cast<long>(position));
            if (at >= 0) {
                long line = 0, column = 0;
                line_and_column(text, at, &line, &column);
                object_error(reinterpret_cast<object *>(b), "unbalanced double quote at line %ld, character %ld",
                             line, column);
                reported = true;
            }
        }
        if (!got) break;
        atom &a = batch[static_cast<size_t>(k)];
        if (separators_as_symbols && a.type == atomtype_comma) atom_setsym(&a, gensym(","));
        if (separators_as_symbols && a.type == atomtype_semi) atom_setsym(&a, gensym(";"));
        if (++k == static_cast<long>(batch.size()) && !flush()) return 1;
    }
    return flush() ? 0 : 1;
}

}  // namespace

binbuf *binbuf_new(void)
{
    // The class is made by the first call; calls may come from any thread.
    std::lock_guard<std::mutex> lock(g_binbuf_class_mutex);
    auto *b = static_cast<binbuf *>(obj_new(&g_binbuf_class, reinterpret_cast<method>(define_binbuf_class)));
    if (!b) return nullptr;
    b->storage = sysmem_newhandle(static_cast<long>(k_empty_size));
    if (!b->storage) {
        object_free(b);
        return nullptr;
    }
    set_empty(b);
    return b;
}

void binbuf_free(binbuf *b)
{
    if (!b || !b->storage) return;
    sysmem_freehandle(b->storage);
    b->storage = nullptr;
    b->count = 0;
    b->used = 0;
    b->valueoffset = 0;
}

void binbuf_clear(binbuf *b)
{
    if (!valid(b)) return;
    sysmem_resizehandle(b->storage, static_cast<long>(k_empty_size));
    set_empty(b);
}

ruv_err binbuf_insq(binbuf *b, long n, const atom *atoms, long grow, long keepcapacity)
{
    if (!valid(b) || n < 0 || (n > 0 && !atoms)) return RUV_ERR_GENERIC;
    long kept = 0;
    uint64_t valued = 0;
    for (long i = 0; i < n; ++i) {
        if (!storable(atoms[i].type)) continue;
        ++kept;
        valued += has_value(atoms[i].type);
    }
    if (kept != n) bug("binbuf: %ld atoms of types a binbuf cannot hold were left out", n - kept);
    if (kept == 0) return RUV_ERR_NONE;

    const uint64_t count = static_cast<uint64_t>(b->count);
    const uint64_t d = 8 * valued;
    uint64_t e = ((count + static_cast<uint64_t>(kept)) / 8 + 1) * 8;
    uint64_t shift = 0;
    if (e > b->valueoffset) {
        if (grow) e = (e + e / 4) & ~uint64_t{7};
        shift = e - b->valueoffset;
    } else {
        e = b->valueoffset;
    }
    const uint64_t newsize = b->used + d + shift;
    const auto present = static_cast<uint64_t>(sysmem_handlesize(b->storage));
    if (newsize > static_cast<uint64_t>(SYSMEM_MAXSIZE) ||
        ((!keepcapacity || newsize >= present) && sysmem_resizehandle(b->storage, static_cast<long>(newsize)) != 0)) {
        warn("couldn't grow binbuf to %ld", static_cast<long>(newsize));
        t_binbuf_error = true;
        return RUV_ERR_GENERIC;
    }
    unsigned char *s = bytes(b);
    const uint64_t values = b->used - b->valueoffset;
    if (shift > 0) std::memmove(s + e, s + b->valueoffset, values);
    b->valueoffset = e;
    unsigned char *type = s + count;
    unsigned char *value = s + e + values;
    for (long i = 0; i < n; ++i) {
        const atom &a = atoms[i];
        if (!storable(a.type)) continue;
        *type++ = static_cast<unsigned char>(a.type & 0xff);
        if (has_value(a.type)) {
            std::memcpy(value, &a.value, 8);
            value += 8;
        }
    }
    b->count += kept;
    b->used = newsize;
    s[b->count] = 0;
    return RUV_ERR_NONE;
}

ruv_err binbuf_insert(binbuf *b, symbol *, long argc, atom *argv)
{
    if (!valid(b)) return RUV_ERR_GENERIC;
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    if (argc > BINBUF_MAXMESSAGE) {
        warn("message too long");
        argc = BINBUF_MAXMESSAGE;
    }
    convert_pound(argv, argc);
    if (binbuf_insq(b, argc, argv, 1, 1) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom semi{};
    semi.type = atomtype_semi;
    return binbuf_insq(b, 1, &semi, 1, 1);
}

ruv_err binbuf_vinsert(binbuf *b, const char *fmt, ...)
{
    if (!valid(b) || !fmt) return RUV_ERR_GENERIC;
    long letters = 0;
    for (const char *p = fmt; *p; ++p) letters += (*p == 'l' || *p == 'f' || *p == 's' || *p == 'o');
    if (letters > BINBUF_VINSERT_MAX) {
        error("binbuf_vinsert: a format of %ld atoms is more than the %d allowed", letters, BINBUF_VINSERT_MAX);
        return RUV_ERR_GENERIC;
    }
    atom atoms[BINBUF_VINSERT_MAX];
    long n = 0;
    va_list ap;
    va_start(ap, fmt);
    for (const char *p = fmt; *p; ++p) {
        switch (*p) {
            case 'l':
                atom_setlong(atoms + n++, va_arg(ap, int32_t));
                break;
            case 'f':
                atom_setfloat(atoms + n++, static_cast<double>(static_cast<float>(va_arg(ap, double))));
                break;
            case 's':
                atom_setsym(atoms + n++, va_arg(ap, symbol *));
                break;
            case 'o':
                atom_setobj(atoms + n++, va_arg(ap, void *));
                break;
            default:
                break;
        }
    }
    va_end(ap);
    return binbuf_insert(b, nullptr, n, atoms);
}

ruv_err binbuf_append(binbuf *b, symbol *, long argc, atom *argv)
{
    if (!valid(b) || argc < 0 || (argc > 0 && !argv)) return RUV_ERR_GENERIC;
    ruv_text::convert_symbols(argv, argc);
    return binbuf_insq(b, argc, argv, 1, 1);
}

ruv_err binbuf_set(binbuf *b, symbol *, long argc, atom *argv)
{
    if (!valid(b) || argc < 0 || (argc > 0 && !argv)) return RUV_ERR_GENERIC;
    ruv_text::convert_symbols(argv, argc);
    binbuf_clear(b);
    return binbuf_insq(b, argc, argv, 0, 0);
}

ruv_err binbuf_inshandle(binbuf *b, ruv_handle h, long n)
{
    if (!valid(b) || !h || !*h || n < 0) return RUV_ERR_GENERIC;
    const long available = sysmem_handlesize(h) / 8;
    if (n > available) {
        error("binbuf_inshandle: %ld numbers asked of a handle holding %ld", n, available);
        n = available;
    }
    constexpr long k_batch = 128;
    atom batch[k_batch];
    for (long done = 0; done < n;) {
        const long m = n - done < k_batch ? n - done : k_batch;
        for (long i = 0; i < m; ++i) {
            int64_t v;
            std::memcpy(&v, *h + 8 * (done + i), 8);
            atom_setlong(batch + i, v);
        }
        if (binbuf_insq(b, m, batch, 1, 1) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
        done += m;
    }
    return RUV_ERR_NONE;
}

long binbuf_text(binbuf *b, ruv_handle h, long length)
{
    if (!valid(b)) return 1;
    binbuf_clear(b);
    return parse_into(b, h, length, false);
}

long binbuf_addtext(binbuf *b, ruv_handle h, long length)
{
    return parse_into(b, h, length, true);
}

long binbuf_totext(binbuf *b, ruv_handle h, long *size)
{
    if (!valid(b)) {
        if (size) *size = 0;
        return 1;
    }
    std::string out;
    long ti = 0, vc = 0;
    atom a{}, previous{};
    bool first = true;
    while (binbuf_getatom(b, &ti, &vc, &a) == 0) {
        const bool separator = a.type == atomtype_semi || a.type == atomtype_comma;
        if (!first && previous.type != atomtype_semi && !separator) out.push_back(' ');
        ruv_text::append_atomtext(out, &a, 0);
        previous = a;
        first = false;
    }
    return ruv_text::text_to_handle(out, h, size);
}

long binbuf_getatom(binbuf *b, long *typeindex, long *valuecursor, atom *a)
{
    if (!valid(b) || !typeindex || !valuecursor || !a) return 1;
    const long ti = *typeindex, vc = *valuecursor;
    if (ti < 0 || ti >= b->count || vc < 0 || (vc & 7)) return 1;
    const unsigned char type = bytes(b)[ti];
    if (type == 0) return 1;
    a->type = type;
    if (has_value(type)) {
        if (b->valueoffset + static_cast<uint64_t>(vc) + 8 > b->used) return 1;
        std::memcpy(&a->value, bytes(b) + b->valueoffset + vc, 8);
        *valuecursor = vc + 8;
    }
    *typeindex = ti + 1;
    return 0;
}

long binbuf_getint32(binbuf *b, long *typeindex, long *valuecursor, int32_t *out)
{
    atom a{};
    if (binbuf_getatom(b, typeindex, valuecursor, &a) != 0) return 1;
    if (a.type != atomtype_long) return 1;
    if (out) *out = static_cast<int32_t>(a.value.v_long);
    return 0;
}

long binbuf_getsemi(binbuf *b, long *typeindex, long *valuecursor)
{
    atom a{};
    if (binbuf_getatom(b, typeindex, valuecursor, &a) != 0) return 1;
    return a.type == atomtype_semi ? 0 : 1;
}

atom_long binbuf_countatoms(binbuf *b)
{
    return valid(b) ? b->count : 0;
}

void binbuf_delete(binbuf *b, long fromtype, long totype, long fromvalue, long tovalue)
{
    if (!valid(b)) return;
    const auto values = static_cast<long>(b->used - b->valueoffset);
    if (fromtype < 0 || totype < fromtype || totype > b->count || fromvalue < 0 || tovalue < fromvalue ||
        tovalue > values || (fromvalue & 7) || (tovalue & 7)) {
        bug("binbuf_delete: range out of bounds");
        return;
    }
    unsigned char *s = bytes(b);
    long valued = 0;
    for (long i = fromtype; i < totype; ++i) valued += has_value(s[i]);
    if (8 * valued != tovalue - fromvalue) {
        bug("binbuf_delete: the value range does not match the atoms");
        return;
    }
    const long removed = totype - fromtype;
    if (removed == 0) return;
    // Types after the range move down, with the zero byte that ends the area.
    std::memmove(s + fromtype, s + totype, static_cast<size_t>(b->count - totype + 1));
    b->count -= removed;
    // The value area moves down by whole words of the type bytes given back.
    const uint64_t down = static_cast<uint64_t>(removed) & ~uint64_t{7};
    const uint64_t newoffset = b->valueoffset - down;
    unsigned char *oldv = s + b->valueoffset;
    unsigned char *newv = s + newoffset;
    std::memmove(newv, oldv, static_cast<size_t>(fromvalue));
    std::memmove(newv + fromvalue, oldv + tovalue, static_cast<size_t>(values - tovalue));
    b->valueoffset = newoffset;
    b->used = newoffset + static_cast<uint64_t>(values - (tovalue - fromvalue));
    const uint64_t size = b->used < k_empty_size ? k_empty_size : b->used;
    sysmem_resizehandle(b->storage, static_cast<long>(size));
    bytes(b)[b->count] = 0;
}

ruv_err binbuf_copyatoms(binbuf *b, long *count, atom **atoms)
{
    if (!valid(b) || !count || !atoms) return RUV_ERR_GENERIC;
    *count = 0;
    *atoms = nullptr;
    if (b->count == 0) return RUV_ERR_NONE;
    auto *out = static_cast<atom *>(sysmem_newptrclear(static_cast<long>(sizeof(atom)) * b->count));
    if (!out) return RUV_ERR_GENERIC;
    long ti = 0, vc = 0, n = 0;
    while (n < b->count && binbuf_getatom(b, &ti, &vc, out + n) == 0) ++n;
    *count = n;
    *atoms = out;
    return RUV_ERR_NONE;
}
