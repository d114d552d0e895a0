// The "sprintf" class ("box"): a printf-style format text made from its arguments,
// checked once when the object is made. "getargs" answers one typed atom per
// conversion (a symbol for %s, a float for %e %f %g, an integer for %d %i %c and the
// other integer forms); "eval" formats atoms of those types into the caller's buffer.
// The format is user text, so it never reaches the C library as it stands: each
// conversion is rebuilt from the flags, width and precision it was checked to hold,
// with the argument type chosen here. Formats with %n, %*, unknown conversions or
// more than 16 conversions make no object.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr size_t kMaxConversions = 16;
constexpr long kMaxNumber = 4096;  // widths and precisions
constexpr size_t kResultSize = 4096;

enum class Kind { Text, Symbol, Float, Integer, Unsigned, Character };

struct Piece {
    Kind kind;
    std::string text;  // the literal text, or the rebuilt conversion
};

struct t_sprintf {
    object ob;
    std::vector<Piece> *pieces;
    long conversions;
};

// Asked for from any thread.
std::atomic<ruvclass *> g_class{nullptr};

// Reads digits at p as a number no larger than kMaxNumber; false when larger.
bool read_number(const char *&p, std::string &directive)
{
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > kMaxNumber) return false;
        directive += *p++;
    }
    return true;
}

// The pieces of a format, or false when the format is refused.
bool parse(const char *format, std::vector<Piece> &out, long &conversions)
{
    conversions = 0;
    std::string literal;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        if (p[1] == '%') {
            literal += '%';
            p += 2;
            continue;
        }
        ++p;
        std::string directive = "%";
        bool alternate = false, zeros = false, precision = false;
        while (*p && std::strchr("-+ #0", *p)) {
            alternate = alternate || *p == '#';
            zeros = zeros || *p == '0';
            directive += *p++;
        }
        if (!read_number(p, directive)) return false;
        if (*p == '.') {
            precision = true;
            directive += *p++;
            if (!read_number(p, directive)) return false;
        }
        // Length modifiers are dropped: the argument type is chosen below.
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        Kind kind;
        switch (*p) {
            case 'd':
            case 'i':
                kind = Kind::Integer;
                directive += "ll";
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                kind = Kind::Unsigned;
                directive += "ll";
                break;
            case 'c':
                kind = Kind::Character;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                kind = Kind::Float;
                break;
            case 's':
                kind = Kind::Symbol;
                break;
            default:
                return false;  // %n, %*, %p, the end of the text, anything unknown
        }
        // Flags the C library leaves undefined for a conversion are refused too.
        if (alternate && (kind == Kind::Integer || kind == Kind::Character || kind == Kind::Symbol))
            return false;
        if (zeros && (kind == Kind::Character || kind == Kind::Symbol)) return false;
        if (precision && kind == Kind::Character) return false;
        directive += *p++;
        if (++conversions > static_cast<long>(kMaxConversions)) return false;
        if (!literal.empty()) out.push_back({Kind::Text, std::move(literal)});
        literal.clear();
        out.push_back({kind, std::move(directive)});
    }
    if (!literal.empty()) out.push_back({Kind::Text, std::move(literal)});
    return true;
}

bool fits(Kind kind, const atom &a)
{
    switch (kind) {
        case Kind::Symbol:
            return atom_gettype(&a) == atomtype_sym;
        case Kind::Float:
            return atom_gettype(&a) == atomtype_float;
        case Kind::Integer:
        case Kind::Unsigned:
        case Kind::Character:
            return atom_gettype(&a) == atomtype_long;
        case Kind::Text:
            return false;
    }
    return false;
}

template <class T>
void append_formatted(std::string &out, const std::string &directive, T value)
{
    char small[256];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

void *sprintf_new(symbol *, long argc, atom *argv)
{
    char *text = nullptr;
    long size = 0;
    std::string format;
    if (argc == 1 && atom_gettype(argv) == atomtype_sym) {
        format = atom_getsym(argv)->name;
    } else if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == RUV_ERR_NONE && text) {
        format = text;
        sysmem_freeptr(text);
    }
    auto pieces = std::make_unique<std::vector<Piece>>();
    long conversions = 0;
    if (!parse(format.c_str(), *pieces, conversions)) return nullptr;
    auto *x = static_cast<t_sprintf *>(object_alloc(g_class.load(std::memory_order_acquire)));
    if (!x) return nullptr;
    x->pieces = pieces.release();
    x->conversions = conversions;
    return x;
}

void sprintf_free(t_sprintf *x)
{
    delete x->pieces;
    x->pieces = nullptr;
}

// One atom per conversion, of the type it takes; the caller frees the atoms.
long sprintf_getargs(t_sprintf *x, long *count, atom **atoms)
{
    if (!count || !atoms) return -1;
    *count = 0;
    *atoms = nullptr;
    if (x->conversions == 0) return 0;
    auto *av = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * x->conversions));
    if (!av) return -4;
    long i = 0;
    for (const Piece &piece : *x->pieces) {
        switch (piece.kind) {
            case Kind::Text:
                continue;
            case Kind::Symbol:
                atom_setsym(&av[i], gensym(""));
                break;
            case Kind::Float:
                atom_setfloat(&av[i], 0.0);
                break;
            case Kind::Integer:
            case Kind::Unsigned:
            case Kind::Character:
                atom_setlong(&av[i], 0);
                break;
        }
        ++i;
    }
    *count = i;
    *atoms = av;
    return 0;
}

// Formats the atoms into buffer (4,096 bytes, always terminated); -1 and the empty
// text when they are not one atom of the right type per conversion.
long sprintf_eval(t_sprintf *x, char *buffer, long count, atom *atoms)
{
    if (!buffer) return -1;
    buffer[0] = '\0';
    if (count != x->conversions || (count > 0 && !atoms)) return -1;
    std::string out;
    long i = 0;
    for (const Piece &piece : *x->pieces) {
        if (piece.kind == Kind::Text) {
            out += piece.text;
            continue;
        }
        const atom &a = atoms[i++];
        if (!fits(piece.kind, a)) return -1;
        switch (piece.kind) {
            case Kind::Symbol:
                append_formatted(out, piece.text, atom_getsym(&a)->name);
                break;
            case Kind::Float:
                append_formatted(out, piece.text, atom_getfloat(&a));
                break;
            case Kind::Integer:
                append_formatted(out, piece.text, static_cast<long long>(atom_getlong(&a)));
                break;
            case Kind::Unsigned:
                append_formatted(out, piece.text, static_cast<unsigned long long>(atom_getlong(&a)));
                break;
            case Kind::Character:
                append_formatted(out, piece.text, static_cast<int>(atom_getlong(&a)));
                break;
            case Kind::Text:
                break;
        }
        if (out.size() >= kResultSize) break;
    }
    const size_t n = std::min(out.size(), kResultSize - 1);
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return 0;
}

void make_class()
{
    ruvclass *c =
        class_new("sprintf", reinterpret_cast<method>(sprintf_new), reinterpret_cast<method>(sprintf_free),
                  sizeof(t_sprintf), nullptr, atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(sprintf_getargs), "getargs", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(sprintf_eval), "eval", atomtype_cant, 0);
    class_register(gensym("box"), c);
    g_class.store(c, std::memory_order_release);
}

}  // namespace

// Registered when a parameter first shows a custom units text; any thread may ask.
extern "C" RUV_API void sprintf_initclass(void)
{
    if (g_class.load(std::memory_order_acquire)) return;
    DeferredMaker making(sprintf_initclass);
    if (!making.first() || g_class.load(std::memory_order_acquire)) return;
    make_class();
}
