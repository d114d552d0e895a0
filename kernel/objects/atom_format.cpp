// Atom lists built from C values and read back: parsed text, binbufs, attribute
// and object values, the format letters of atom_setformat and atom_getformat, and
// the array converters between atoms and C arrays.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Answers null both for a count of zero or less and when the allocation fails, so callers test for
// an empty list first and can then take null to mean out of memory.
atom *new_atoms(long n)
{
    return n > 0 ? static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n)) : nullptr;
}

// Tells the two calling modes of the builders apart. A positive count with a non-null pointer is
// an array of that many atoms to fill; anything else asks for a new block. Both values are
// therefore read as input, and a caller that wants a block must set the count to 0 or the pointer
// to null beforehand.
bool caller_array(const long *count, atom *const *values)
{
    return *count > 0 && *values;
}

// Reads the text's tokens; into `out` when given (at most `room`), else only counts.
// *more, when given, tells whether the text went on past the room.
long lex(const char *text, atom *out, long room, bool *more = nullptr)
{
    ruv_text::TokenBuffer token;
    // The cursor and the position live across the calls of readatom, so each call goes on where
    // the one before stopped. Every call of lex starts again at the head of the text.
    char *t = const_cast<char *>(text);
    atom_long position = 0;
    const auto length = static_cast<atom_long>(std::strlen(text));
    long n = 0;
    atom scratch;
    while (n < room && readatom(token.data(), &t, &position, length, out ? out + n : &scratch)) ++n;
    // The loop tests the room before it reads, so no token has been lost when it stops full, and
    // one more read settles the question. With a room of 32, a text of exactly 32 atoms answers
    // false and one of 33 answers true.
    if (more) *more = n == room && readatom(token.data(), &t, &position, length, &scratch);
    return n;
}

// Texts of up to this many atoms (a box's text nearly always) are read once, into a
// local list, and copied; longer ones are counted first, then read into their block.
constexpr long k_local_atoms = 32;

// A value read into a block of its own (count 0, to be allocated), handed to `take`,
// then freed. Used by the letters and builders that copy a source's atoms.
template <typename Read, typename Take>
void with_value(Read read, Take take)
{
    long n = 0;
    atom *av = nullptr;
    // The reader's error code is dropped: a read that leaves no block simply adds no atoms to the
    // list being built.
    read(&n, &av);
    if (av) {
        // The block is freed right after this call, so `take` must copy the atoms and keep no
        // pointer into it. A block that came with a count of zero is freed as well.
        if (n > 0) take(n, av);
        sysmem_freeptr(av);
    }
}

// Copies what fits of a source's atoms into the remaining room.
long put_atoms(atom *dst, long room, long n, const atom *src)
{
    // The smallest of three limits wins: 9 atoms into a room of 5 copies 5. A negative count
    // copies nothing and answers 0, as it must not reach the cast to size_t below.
    const long k = std::min({n, room, static_cast<long>(ATOM_SETFORMAT_MAX)});
    if (k > 0) std::memcpy(dst, src, sizeof(atom) * static_cast<size_t>(k));
    return std::max(k, 0L);
}

void set_text_sym(atom *a, const char *text)
{
    // A null string becomes a visible symbol, so the letters 'z' and 'Z' accept null text.
    atom_setsym(a, gensym(text ? text : "<NULL>"));
}

// Builds into out[0..room); answers the number of atoms made.
long build_format(atom *out, long room, const char *format, va_list args)
{
    long n = 0;
    if (!format) return 0;
    // Stops as soon as the room is full, so the arguments of the remaining letters are never read.
    // With room for one atom, "ls" makes the long only.
    for (const char *f = format; *f && n < room; ++f) {
        atom *a = out + n;
        const long left = room - n;
        switch (*f) {
            case 'c':
            case 'l':
                // Variadic calls widen char and short to int, which is why both letters read an
                // int. A 64-bit value must be passed under 'x', since reading it here with the
                // wrong type is undefined.
                atom_setlong(a, va_arg(args, int));
                ++n;
                break;
            case 'x':
                atom_setlong(a, va_arg(args, int64_t));
                ++n;
                break;
            case 'd':
            case 'f':
                // A float argument arrives as a double in a variadic call, so the two letters read
                // the same type.
                atom_setfloat(a, va_arg(args, double));
                ++n;
                break;
            case 's':
                atom_setsym(a, va_arg(args, symbol *));
                ++n;
                break;
            case 'o':
                atom_setobj(a, va_arg(args, void *));
                ++n;
                break;
            case 'a': {
                const atom *src = va_arg(args, atom *);
                // A null atom pointer still fills its position, with a long 0, so the atoms after
                // it keep their places.
                if (src)
                    *a = *src;
                else
                    atom_setlong(a, 0);
                ++n;
                break;
            }
            case 'z':
                set_text_sym(a, va_arg(args, const char *));
                ++n;
                break;
            case '@': {
                // Two arguments for one letter, the name first and then the object. They are taken
                // in separate statements because the order of two va_arg calls within one
                // expression would not be fixed.
                symbol *name = va_arg(args, symbol *);
                void *obj = va_arg(args, void *);
                with_value([&](long *c, atom **v) { object_attr_getvalueof(obj, name, c, v); },
                           [&](long c, atom *v) { n += put_atoms(a, left, c, v); });
                break;
            }
            case 'b': {
                void *b = va_arg(args, void *);
                // A null binbuf reads as an empty list and adds nothing.
                with_value([&](long *c, atom **v) { atom_setbinbuf(c, v, b); },
                           [&](long c, atom *v) { n += put_atoms(a, left, c, v); });
                break;
            }
            case 'p': {
                const char *text = va_arg(args, const char *);
                // One string can give many atoms: "lp" with 5 and "a b" makes three, the long and
                // two symbols. Null or empty text makes none.
                with_value([&](long *c, atom **v) { atom_setparse(c, v, text); },
                           [&](long c, atom *v) { n += put_atoms(a, left, c, v); });
                break;
            }
            case 'v': {
                void *obj = va_arg(args, void *);
                with_value([&](long *c, atom **v) { object_getvalueof(obj, c, v); },
                           [&](long c, atom *v) { n += put_atoms(a, left, c, v); });
                break;
            }
            case 'A':
            case 'C':
            case 'X':
            case 'L':
            case 'F':
            case 'D':
            case 'S':
            case 'O':
            case 'Z': {
                const char letter = *f;
                // The array letters take two arguments, an int count and then a pointer to the
                // elements. Both are consumed even when the count is zero.
                const long count = va_arg(args, int);
                void *p = va_arg(args, void *);
                // The width of a C long differs between platforms (32 or 64 bits), while 'X' names
                // 64-bit elements outright. The letter still works after the warning.
                if (letter == 'L') post("atom_setformat: warning! 'L' is ambiguous!");
                // Keeps the count within what is left: 10 elements with room for 4 makes 4 atoms,
                // and a negative count makes none.
                const long k = std::min(std::max(count, 0L), left);
                // A null array still makes k atoms, each with the letter's default (0, the empty
                // symbol, a null object or "<NULL>"), so the length of the list does not depend on
                // the pointer.
                for (long i = 0; i < k; ++i) {
                    atom *d = a + i;
                    switch (letter) {
                        case 'A':
                            if (p)
                                *d = static_cast<atom *>(p)[i];
                            else
                                atom_setlong(d, 0);
                            break;
                        case 'C':
                            // Read as unsigned, so a byte of 200 becomes 200 and not -56.
                            atom_setlong(d, p ? static_cast<unsigned char *>(p)[i] : 0);
                            break;
                        case 'X':
                            atom_setlong(d, p ? static_cast<int64_t *>(p)[i] : 0);
                            break;
                        case 'L':
                            atom_setlong(d, p ? static_cast<long *>(p)[i] : 0);
                            break;
                        case 'F':
                            atom_setfloat(d, p ? static_cast<float *>(p)[i] : 0.);
                            break;
                        case 'D':
                            atom_setfloat(d, p ? static_cast<double *>(p)[i] : 0.);
                            break;
                        case 'S':
                            atom_setsym(d, p ? static_cast<symbol **>(p)[i] : gensym(""));
                            break;
                        case 'O':
                            atom_setobj(d, p ? static_cast<void **>(p)[i] : nullptr);
                            break;
                        default:  // 'Z'
                            set_text_sym(d, p ? static_cast<const char **>(p)[i] : nullptr);
                            break;
                    }
                }
                n += k;
                break;
            }
            // Any other character, such as a space between letters, is skipped and takes no
            // argument.
            default:
                break;
        }
    }
    return n;
}

}  // namespace

// ---- builders ------------------------------------------------------------------

ruv_err atom_setparse(long *count, atom **values, const char *text)
{
    if (!count || !values) return RUV_ERR_INVALID_PTR;
    // Decided before the count is written, since clearing the count would make the caller's array
    // look like a request for a block.
    const bool own = caller_array(count, values);
    if (!text || !*text) {
        *count = 0;
        // The pointer is cleared only when it is not the caller's array, so a caller never loses
        // the address of its own storage.
        if (!own) *values = nullptr;
        return RUV_ERR_NONE;
    }
    // Text beyond the caller's array is dropped and the result is still success, unlike
    // atom_setbinbuf, which reports a cut list.
    if (own) {
        *count = lex(text, *values, *count);
        return RUV_ERR_NONE;
    }
    *count = 0;
    *values = nullptr;
    atom local[k_local_atoms];
    bool more = false;
    long n = lex(text, local, k_local_atoms, &more);
    // Counts from the start of the text, up to the limit. A text of 40 atoms is thus read three
    // times: 32 into the local list, 40 counted, 40 into the block. One of 10 is read once and
    // copied.
    if (more) n = lex(text, nullptr, ATOM_SETPARSE_MAX);
    // Text without any token ends here, with the count at 0 and the pointer null as set above.
    if (n == 0) return RUV_ERR_NONE;
    atom *av = new_atoms(n);
    // The caller's count and pointer still say empty here, as they are set only once the block
    // exists.
    if (!av) return RUV_ERR_OUT_OF_MEMORY;
    *values = av;
    // The count found before is the room now, so a text cut at the limit fills its block exactly
    // and never runs past it.
    if (more) {
        *count = lex(text, av, n);
    } else {
        std::memcpy(av, local, sizeof(atom) * static_cast<size_t>(n));
        *count = n;
    }
    return RUV_ERR_NONE;
}

ruv_err atom_setbinbuf(long *count, atom **values, void *b)
{
    if (!count || !values) return RUV_ERR_INVALID_PTR;
    const bool own = caller_array(count, values);
    long n = 0;
    atom *copy = nullptr;
    if (b && binbuf_copyatoms(static_cast<binbuf *>(b), &n, &copy) != RUV_ERR_NONE) {
        // A copy that came back along with an error is released here; the caller's count and
        // pointer are left as they were.
        if (copy) sysmem_freeptr(copy);
        return RUV_ERR_GENERIC;
    }
    if (!copy || n <= 0) {
        if (copy) sysmem_freeptr(copy);
        *count = 0;
        if (!own) *values = nullptr;
        return RUV_ERR_NONE;
    }
    // The copied block itself passes to the caller, who then owns it and frees it with
    // sysmem_freeptr.
    if (!own) {
        *count = n;
        *values = copy;
        return RUV_ERR_NONE;
    }
    // A caller's array that is too small gets what fits, and is told.
    const long k = std::min(n, *count);
    std::memcpy(*values, copy, sizeof(atom) * static_cast<size_t>(k));
    sysmem_freeptr(copy);
    *count = k;
    // Ten atoms into an array of 4 store the first 4, leave the count at 4 and answer the error,
    // so the caller can tell a cut list from one that fits.
    return k < n ? RUV_ERR_GENERIC : RUV_ERR_NONE;
}

// Nothing is checked here: the meaning of count and values, and the handling of null, are those of
// object_attr_getvalueof.
ruv_err atom_setattrval(long *count, atom **values, symbol *attrname, void *obj)
{
    return object_attr_getvalueof(obj, attrname, count, values);
}

ruv_err atom_setobjval(long *count, atom **values, void *obj)
{
    return object_getvalueof(obj, count, values);
}

// Reads its arguments from `args`, which is indeterminate afterwards: the caller may only call
// va_end on it, not go on reading from it.
ruv_err atom_setformat_va(long *count, atom **values, const char *format, va_list args)
{
    if (!count || !values) return RUV_ERR_INVALID_PTR;
    // Builds straight into the caller's array. The count becomes the number of atoms made, and a
    // format that needs more room is cut without an error.
    if (caller_array(count, values)) {
        *count = build_format(*values, *count, format, args);
        return RUV_ERR_NONE;
    }
    // Left uninitialised: the letters write every atom they count, and clearing room
    // for the longest list cost far more than building the one or two atoms of most
    // formats (every attribute's label, category and style is built this way).
    const std::unique_ptr<atom[]> work(new atom[ATOM_SETFORMAT_MAX]);
    const long n = build_format(work.get(), ATOM_SETFORMAT_MAX, format, args);
    *count = 0;
    *values = nullptr;
    if (n == 0) return RUV_ERR_NONE;
    atom *av = new_atoms(n);
    if (!av) return RUV_ERR_OUT_OF_MEMORY;
    // Only the first n atoms of the work list were written, so no more than those may be copied.
    std::memcpy(av, work.get(), sizeof(atom) * static_cast<size_t>(n));
    *values = av;
    *count = n;
    return RUV_ERR_NONE;
}

ruv_err atom_setformat(long *count, atom **values, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const ruv_err r = atom_setformat_va(count, values, format, args);
    va_end(args);
    return r;
}

ruv_err atom_getformat_va(long count, atom *values, const char *format, va_list args)
{
    // An empty list counts as success and writes nothing, so callers should give their variables
    // defaults before the call.
    if (!format || !values || count <= 0) return RUV_ERR_NONE;
    long i = 0;
    // Ends at the shorter of format and list: with two atoms, "lls" sets the two longs, leaves the
    // symbol's variable untouched and still answers success.
    for (const char *f = format; *f && i < count; ++f) {
        const atom *a = values + i;
        switch (*f) {
            case 'c':
                // A null pointer skips the atom: it is passed over by the increment below without
                // being stored. The other single letters do the same.
                if (char *p = va_arg(args, char *)) *p = static_cast<char>(atom_getlong(a));
                ++i;
                break;
            case 'l':
            case 'x':
                // Both letters write 64 bits, so 'l' needs an int64_t here although it reads an
                // int in atom_setformat. A pointer to a smaller variable would have its neighbours
                // overwritten.
                if (int64_t *p = va_arg(args, int64_t *)) *p = atom_getlong(a);
                ++i;
                break;
            case 'f':
                if (float *p = va_arg(args, float *)) *p = static_cast<float>(atom_getfloat(a));
                ++i;
                break;
            case 'd':
                if (double *p = va_arg(args, double *)) *p = atom_getfloat(a);
                ++i;
                break;
            case 's':
                if (symbol **p = va_arg(args, symbol **)) *p = atom_getsym(a);
                ++i;
                break;
            case 'o':
                if (void **p = va_arg(args, void **)) *p = atom_getobj(a);
                ++i;
                break;
            case 'z':
                // Hands out the symbol's own string rather than a copy, so the caller must not
                // free or change it.
                if (const char **p = va_arg(args, const char **)) *p = atom_getsym(a)->name;
                ++i;
                break;
            case 'a':
                if (atom *p = va_arg(args, atom *)) *p = *a;
                ++i;
                break;
            case 'A':
            case 'C':
            case 'D':
            case 'F':
            case 'L':
            case 'O':
            case 'S':
            case 'X':
            case 'Z': {
                const char letter = *f;
                const long n = va_arg(args, int);
                void *p = va_arg(args, void *);
                if (letter == 'L') post("atom_getformat: warning! 'L' is ambiguous!");
                // With 5 atoms, 3 of them already taken, an array of 4 gets 2; its other elements
                // keep their values. A negative count takes none.
                const long k = std::min(std::max(n, 0L), count - i);
                if (p) {
                    for (long j = 0; j < k; ++j) {
                        const atom *s = a + j;
                        switch (letter) {
                            case 'A':
                                static_cast<atom *>(p)[j] = *s;
                                break;
                            case 'C':
                                static_cast<char *>(p)[j] = static_cast<char>(atom_getlong(s));
                                break;
                            case 'D':
                                static_cast<double *>(p)[j] = atom_getfloat(s);
                                break;
                            case 'F':
                                static_cast<float *>(p)[j] = static_cast<float>(atom_getfloat(s));
                                break;
                            case 'L':
                                static_cast<long *>(p)[j] = static_cast<long>(atom_getlong(s));
                                break;
                            case 'O':
                                static_cast<void **>(p)[j] = atom_getobj(s);
                                break;
                            case 'S':
                                static_cast<symbol **>(p)[j] = atom_getsym(s);
                                break;
                            case 'X':
                                static_cast<int64_t *>(p)[j] = atom_getlong(s);
                                break;
                            default:
                                static_cast<const char **>(p)[j] = atom_getsym(s)->name;
                                break;
                        }
                    }
                }
                // Moves on by the atoms covered even when the pointer was null, so a null array
                // skips a run of atoms.
                i += k;
                break;
            }
            // Unknown letters use up neither an atom nor an argument.
            default:
                break;
        }
    }
    return RUV_ERR_NONE;
}

ruv_err atom_getformat(long count, atom *values, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const ruv_err r = atom_getformat_va(count, values, format, args);
    va_end(args);
    return r;
}

// ---- array converters -------------------------------------------------------------

namespace {

// Here `count` is the room in the atom list and `n` the length of the C array. With a count of 3
// and an n of 5, three atoms are written and the error is answered; with 5 and 3, three are
// written, the last two atoms stay as they were and the call succeeds.
template <typename T, typename Set>
ruv_err set_array(long count, atom *values, long n, T *array, Set set)
{
    if (!values || !array) return RUV_ERR_GENERIC;
    const long k = std::min(count, n);
    for (long i = 0; i < k; ++i) set(values + i, array[i]);
    return count < n ? RUV_ERR_GENERIC : RUV_ERR_NONE;
}

// The mirror of set_array, with the error the other way round: it tells that the C array is too
// short for the atoms. Three atoms into an array of 5 succeed and leave its last two elements
// untouched.
template <typename T, typename Get>
ruv_err get_array(long count, atom *values, long n, T *array, Get get)
{
    if (!values || !array) return RUV_ERR_GENERIC;
    const long k = std::min(count, n);
    for (long i = 0; i < k; ++i) array[i] = get(values + i);
    return n < count ? RUV_ERR_GENERIC : RUV_ERR_NONE;
}

}  // namespace

ruv_err atom_setchar_array(long count, atom *values, long n, unsigned char *array)
{
    return set_array(count, values, n, array, [](atom *a, unsigned char v) { atom_setlong(a, v); });
}
ruv_err atom_setlong_array(long count, atom *values, long n, atom_long *array)
{
    return set_array(count, values, n, array, [](atom *a, atom_long v) { atom_setlong(a, v); });
}
ruv_err atom_setplatformlong_array(long count, atom *values, long n, long *array)
{
    return set_array(count, values, n, array, [](atom *a, long v) { atom_setlong(a, v); });
}
ruv_err atom_setfloat_array(long count, atom *values, long n, float *array)
{
    return set_array(count, values, n, array, [](atom *a, float v) { atom_setfloat(a, v); });
}
ruv_err atom_setdouble_array(long count, atom *values, long n, double *array)
{
    return set_array(count, values, n, array, [](atom *a, double v) { atom_setfloat(a, v); });
}
ruv_err atom_setsym_array(long count, atom *values, long n, symbol **array)
{
    return set_array(count, values, n, array, [](atom *a, symbol *v) { atom_setsym(a, v); });
}
ruv_err atom_setobj_array(long count, atom *values, long n, void **array)
{
    return set_array(count, values, n, array, [](atom *a, void *v) { atom_setobj(a, v); });
}
// Copies each atom whole, type included, where the other setters give all their atoms one type.
ruv_err atom_setatom_array(long count, atom *values, long n, atom *array)
{
    return set_array(count, values, n, array, [](atom *a, const atom &v) { *a = v; });
}

ruv_err atom_getchar_array(long count, atom *values, long n, unsigned char *array)
{
    // Keeps the low eight bits instead of clamping: 300 is stored as 44 and -1 as 255.
    return get_array(count, values, n, array,
                     [](const atom *a) { return static_cast<unsigned char>(atom_getlong(a) & 0xff); });
}
ruv_err atom_getlong_array(long count, atom *values, long n, atom_long *array)
{
    return get_array(count, values, n, array, [](const atom *a) { return atom_getlong(a); });
}
// Where long has 32 bits, values beyond its range do not survive the cast; atom_getlong_array
// keeps the full width.
ruv_err atom_getplatformlong_array(long count, atom *values, long n, long *array)
{
    return get_array(count, values, n, array,
                     [](const atom *a) { return static_cast<long>(atom_getlong(a)); });
}
ruv_err atom_getfloat_array(long count, atom *values, long n, float *array)
{
    return get_array(count, values, n, array,
                     [](const atom *a) { return static_cast<float>(atom_getfloat(a)); });
}
ruv_err atom_getdouble_array(long count, atom *values, long n, double *array)
{
    return get_array(count, values, n, array, [](const atom *a) { return atom_getfloat(a); });
}
ruv_err atom_getsym_array(long count, atom *values, long n, symbol **array)
{
    return get_array(count, values, n, array, [](const atom *a) { return atom_getsym(a); });
}
// Only the pointers are copied; no reference is taken here, so the array does not keep the objects
// alive.
ruv_err atom_getobj_array(long count, atom *values, long n, void **array)
{
    return get_array(count, values, n, array, [](const atom *a) { return atom_getobj(a); });
}
ruv_err atom_getatom_array(long count, atom *values, long n, atom *array)
{
    return get_array(count, values, n, array, [](const atom *a) { return *a; });
}
