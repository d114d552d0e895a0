// Atoms: setters, getters and their conversions, kind tests, argument helpers,
// allocation for attribute getters, copying and cloning, text forms, comparison
// and the replacement of argument references.
#include "ruv/atom.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernel/objects/object_registry.h"
#include "kernel/sched/thread_scratch.h"
#include "kernel/text/binbuf_internal.h"
#include "ruv/atomlexer.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"  // object.h needs the full hash table record
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Size of one text buffer, terminator included. Each thread has two of them side by side.
constexpr size_t k_text_buffer = 32768;
// One less than k_text_buffer, so that the longest text kept still has room for its terminator.
constexpr size_t k_max_atom_text = 32767;

// Float to integer, truncated toward zero; values no integer holds saturate and NaN is 0.
atom_long truncate_float(double v)
{
    // NaN has to go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    // As a double this constant rounds up to 2^63, the first value too large for the cast. The
    // largest double below it still fits.
    if (v >= 9223372036854775807.0) return std::numeric_limits<atom_long>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<atom_long>::min();
    return static_cast<atom_long>(v);
}

// object_classname of a live object, without a second validity test: every
// atomis... test of a document's values asks this.
symbol *class_name_of(void *obj)
{
    // Null means there is no live object to ask, whereas a live object without a named class gives
    // ps_. class_text relies on the difference.
    if (!obj || !object_live(obj)) return nullptr;
    const messlist *m = static_cast<const object *>(obj)->mlist;
    // The entry just before the first of the message list holds the class pointer in its selector
    // field, hence the index -1 and the cast.
    const ruvclass *c = m ? reinterpret_cast<const ruvclass *>(m[-1].sel) : nullptr;
    return c && c->name ? c->name : ps_;
}

// Class names are symbols, so the same name is the same symbol: one comparison.
bool object_atom_of_class(const atom *a, const symbol *name)
{
    // Null atoms, other kinds and null objects are refused here, so the kind tests can be asked of
    // whatever a caller has.
    if (!a || a->type != atomtype_obj || !a->value.v_obj) return false;
    return class_name_of(a->value.v_obj) == name;
}

// The text of a string object, asked of the object itself.
const char *string_object_text(void *obj)
{
    return static_cast<const char *>(object_method(obj, gensym("getptr")));
}

// Text that stands in for an object: "NULL" for a null pointer, "?" for an object that is no
// longer live, otherwise its class name. It never returns null, so callers can print it directly.
const char *class_text(void *obj)
{
    if (!obj) return "NULL";
    symbol *cls = class_name_of(obj);
    return cls ? cls->name : "?";
}

// The per-thread scratch is split in two: atom_string writes in half 0 and attostr in half 1, so a
// result of one survives a call of the other. A second call of the same function on the same
// thread overwrites its earlier result.
char *thread_buffer(int which)
{
    // Only a tag that gives these buffers a scratch area of their own; it needs no definition.
    struct TextBuffers;
    return ruv_thread::scratch<TextBuffers, char, 2 * k_text_buffer>() + which * k_text_buffer;
}

// Copies through "%s" rather than using text as the format, so a '%' in a symbol's name is copied
// as it is. Text beyond 32767 characters is cut.
void write_text(char *out, const char *text)
{
    std::snprintf(out, k_text_buffer, "%s", text);
}

// Room for at least one atom is made even when n is 0 or less, so a null pointer afterwards means
// that memory ran out and not that the list is empty.
ruv_err allocate_atoms(long n, atom **av)
{
    *av = static_cast<atom *>(sysmem_newptrclear(static_cast<long>(sizeof(atom)) * (n > 0 ? n : 1)));
    return *av ? RUV_ERR_NONE : RUV_ERR_OUT_OF_MEMORY;
}

// Text that stands in for argument k: its text form, "#k" when it is missing and kept,
// otherwise "0".
std::string argument_text(long k, long argc, const atom *argv, long keep)
{
    // The text is copied into the std::string at once, since atom_string's buffer is reused by its
    // next call. Its number format applies: an argument 1.5 becomes "1.50".
    if (k >= 0 && k < argc) return atom_string(argv + k);
    if (keep) return "#" + std::to_string(k);
    return "0";
}

// Argument k itself, "#k" when it is missing and kept, otherwise the integer 0.
void replace_with_argument(atom *a, long k, long argc, const atom *argv, long keep)
{
    // Indexes count from 0, so k = 1 takes the second atom of argv. The atom is copied as it is:
    // an object argument is shared with argv, not cloned.
    if (k >= 0 && k < argc) {
        *a = argv[k];
    } else if (keep) {
        atom_setsym(a, gensym(("#" + std::to_string(k)).c_str()));
    } else {
        atom_setlong(a, 0);
    }
}

// Joined text can be longer than either part, so it is cut to what the text buffers hold before it
// becomes a symbol or a string object.
std::string cut_text(std::string text)
{
    if (text.size() > k_max_atom_text) text.resize(k_max_atom_text);
    return text;
}

}  // namespace

// ---- setters

ruv_err atom_setlong(atom *a, atom_long v)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    a->type = atomtype_long;
    a->value.v_long = v;
    return RUV_ERR_NONE;
}

ruv_err atom_setfloat(atom *a, double v)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    a->type = atomtype_float;
    a->value.v_float = v;
    return RUV_ERR_NONE;
}

// Stores a null symbol as given; the getters and text forms here test for one when they read the
// atom.
ruv_err atom_setsym(atom *a, symbol *s)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    a->type = atomtype_sym;
    a->value.v_sym = s;
    return RUV_ERR_NONE;
}

// Stores only the pointer: an object the atom referred to before is not freed, which is left to
// the caller, as atom_replacearg does.
ruv_err atom_setobj(atom *a, void *o)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    a->type = atomtype_obj;
    a->value.v_obj = o;
    return RUV_ERR_NONE;
}

// ---- getters

atom_long atom_getlong(const atom *a)
{
    if (!a) return 0;
    switch (a->type) {
        case atomtype_long:
            return a->value.v_long;
        case atomtype_float:
            return truncate_float(a->value.v_float);
        case atomtype_sym: {
            const char *text = a->value.v_sym ? a->value.v_sym->name : "";
            long long v = 0;
            // Reads the leading integer and ignores what follows: "12abc" gives 12 and "2.9" gives
            // 2. Text with no number at its start, an empty name included, warns and gives 0.
            if (std::sscanf(text, "%lld", &v) != 1) {
                object_warn(nullptr, "%s: bad number", text);
                return 0;
            }
            return v;
        }
        default:
            return 0;
    }
}

atom_float atom_getfloat(const atom *a)
{
    if (!a) return 0;
    switch (a->type) {
        case atomtype_long:
            return static_cast<double>(a->value.v_long);
        case atomtype_float:
            return a->value.v_float;
        case atomtype_sym: {
            const char *text = a->value.v_sym ? a->value.v_sym->name : "";
            // Scanned in single precision and widened afterwards, so the symbol "0.1" gives about
            // 0.100000001, not the double nearest 0.1.
            float v = 0;
            if (std::sscanf(text, "%f", &v) != 1) {
                object_warn(nullptr, "%s: bad number", text);
                return 0;
            }
            return static_cast<double>(v);
        }
        default:
            return 0;
    }
}

// A string object's text is turned into a symbol; numbers, other objects and anything without
// usable text give ps_, so callers need no null test of their own.
symbol *atom_getsym(const atom *a)
{
    if (!a) return ps_;
    if (a->type == atomtype_sym) return a->value.v_sym ? a->value.v_sym : ps_;
    if (atomisstring(a)) {
        const char *text = string_object_text(a->value.v_obj);
        symbol *s = text ? gensym(text) : nullptr;
        return s ? s : ps_;
    }
    return ps_;
}

void *atom_getobj(const atom *a)
{
    if (!a || a->type != atomtype_obj) return nullptr;
    return a->value.v_obj;
}

long atom_gettype(const atom *a)
{
    return a ? static_cast<long>(a->type) : static_cast<long>(atomtype_none);
}

// A value from 0 to 255. Floats are taken as fractions of 255 and truncated: 0.5 gives 127.5, then
// 127. Integers are not scaled, only clipped: 300 gives 255 and -4 gives 0. Other kinds give 0.
long atom_getcharfix(const atom *a)
{
    atom_long v = 0;
    if (a && a->type == atomtype_long)
        v = a->value.v_long;
    else if (a && a->type == atomtype_float)
        v = truncate_float(a->value.v_float * 255.0);
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<long>(v));
}

// Unlike atom_getlong, this does not parse symbols: they give 0 without a warning.
long atom_toint(const atom *a)
{
    if (a && a->type == atomtype_long) return static_cast<long>(a->value.v_long);
    if (a && a->type == atomtype_float) return static_cast<long>(truncate_float(a->value.v_float));
    return 0;
}

double atom_tofloat(const atom *a)
{
    if (a && a->type == atomtype_long) return static_cast<double>(a->value.v_long);
    if (a && a->type == atomtype_float) return a->value.v_float;
    return 0;
}

// ---- kind tests

long atomisstring(const atom *a)
{
    // The symbol is looked up on the first call only; later calls cost a liveness test and a
    // pointer comparison.
    static symbol *const name = gensym("string");
    return object_atom_of_class(a, name);
}

long atomisatomarray(const atom *a)
{
    static symbol *const name = gensym("atomarray");
    return object_atom_of_class(a, name);
}

long atomisdictionary(const atom *a)
{
    static symbol *const name = gensym("dictionary");
    return object_atom_of_class(a, name);
}

// ---- argument helpers

namespace {

// The bounds test shared by the atom_arg_ functions. Null stands for a missing argument, whether
// the list is null, empty or too short.
const atom *argument(long k, long argc, const atom *argv)
{
    if (!argv || argc <= 0 || k < 0 || k >= argc) return nullptr;
    return argv + k;
}

}  // namespace

// On failure *out is left as it was, so a caller can put its default there first. Only a missing
// argument fails: a present symbol that is no number stores 0 and still reports success.
ruv_err atom_arg_getlong(atom_long *out, long k, long argc, const atom *argv)
{
    const atom *a = argument(k, argc, argv);
    if (!out || !a) return RUV_ERR_GENERIC;
    *out = atom_getlong(a);
    return RUV_ERR_NONE;
}

ruv_err atom_arg_getfloat(float *out, long k, long argc, const atom *argv)
{
    const atom *a = argument(k, argc, argv);
    if (!out || !a) return RUV_ERR_GENERIC;
    *out = static_cast<float>(atom_getfloat(a));
    return RUV_ERR_NONE;
}

ruv_err atom_arg_getdouble(double *out, long k, long argc, const atom *argv)
{
    const atom *a = argument(k, argc, argv);
    if (!out || !a) return RUV_ERR_GENERIC;
    *out = atom_getfloat(a);
    return RUV_ERR_NONE;
}

ruv_err atom_arg_getsym(symbol **out, long k, long argc, const atom *argv)
{
    const atom *a = argument(k, argc, argv);
    if (!out || !a) return RUV_ERR_GENERIC;
    *out = atom_getsym(a);
    return RUV_ERR_NONE;
}

// ---- allocation

ruv_err atom_alloc(long *ac, atom **av, char *alloc)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // A zero count or a null array means the caller supplied no storage. An array is then made for
    // one atom and *alloc is set to 1, which tells the caller that it was allocated here.
    if (*ac == 0 || !*av) {
        if (allocate_atoms(1, av) != RUV_ERR_NONE) {
            *ac = 0;
            return RUV_ERR_OUT_OF_MEMORY;
        }
        *ac = 1;
        if (alloc) *alloc = 1;
        return RUV_ERR_NONE;
    }
    if (alloc) *alloc = 0;
    return RUV_ERR_NONE;
}

// Like atom_alloc, but for n atoms. A supplied array is never replaced by a larger one: with *ac =
// 2 and n = 3 the call fails and *ac stays 2. When it is large enough, *ac drops to n.
ruv_err atom_alloc_array(long n, long *ac, atom **av, char *alloc)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (*ac != 0 && *av) {
        if (alloc) *alloc = 0;
        if (*ac < n) return RUV_ERR_GENERIC;
        *ac = n;
        return RUV_ERR_NONE;
    }
    if (allocate_atoms(n, av) != RUV_ERR_NONE) {
        *ac = 0;
        return RUV_ERR_OUT_OF_MEMORY;
    }
    if (alloc) *alloc = 1;
    *ac = n;
    return RUV_ERR_NONE;
}

// Gives the caller's local array when n atoms fit in it and allocates otherwise, so short lists
// cost no allocation. An allocated array has to be filled by the caller. The result goes to
// atom_dynamic_end together with the same local_array.
atom *atom_dynamic_start(const atom *local_array, long local_count, long n)
{
    if (n <= 0 || n <= local_count) return const_cast<atom *>(local_array);
    return static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n));
}

void atom_dynamic_end(const atom *local_array, atom *array)
{
    // The pointer comparison is what tells allocated memory from the local array; passing another
    // local_array here would free memory that was never allocated.
    if (array && array != local_array) sysmem_freeptr(array);
}

// ---- copying

ruv_err copyatoms(long n, const atom *src, long *ac, atom **av)
{
    if (!ac || !av || (n > 0 && !src)) return RUV_ERR_GENERIC;
    if (n < 0) n = 0;
    // A supplied array limits the copy without an error: 5 atoms into room for 3 copies 3 and sets
    // *ac to 3, so callers compare *ac with n to notice.
    if (*ac != 0 && *av) {
        const long m = n < *ac ? n : *ac;
        // The supplied array may overlap src, hence memmove; the new array below cannot, so memcpy
        // does there.
        if (m > 0) std::memmove(*av, src, sizeof(atom) * static_cast<size_t>(m));
        *ac = m;
        return RUV_ERR_NONE;
    }
    if (allocate_atoms(n, av) != RUV_ERR_NONE) {
        *ac = 0;
        return RUV_ERR_GENERIC;
    }
    if (n > 0) std::memcpy(*av, src, sizeof(atom) * static_cast<size_t>(n));
    *ac = n;
    return RUV_ERR_NONE;
}

// Copies the atoms first, then replaces each object in the copy with its clone, leaving src
// untouched. An object that is gone or cannot be cloned is reported and its pointer kept, so the
// copy then shares it with src; the call still succeeds.
ruv_err cloneatoms(long n, const atom *src, long *ac, atom **av)
{
    const ruv_err err = copyatoms(n, src, ac, av);
    if (err != RUV_ERR_NONE) return err;
    // Runs to *ac rather than n, since copyatoms may have copied fewer atoms into a supplied
    // array.
    for (long i = 0; i < *ac; ++i) {
        atom *a = *av + i;
        if (a->type != atomtype_obj || !a->value.v_obj) continue;
        object *clone = nullptr;
        if (object_live(a->value.v_obj)) clone = object_clone(static_cast<object *>(a->value.v_obj));
        if (clone)
            a->value.v_obj = clone;
        else
            cpost("cloneatoms: non-clonable object; class is %s", class_text(a->value.v_obj));
    }
    return RUV_ERR_NONE;
}

// ---- text forms

const char *atom_string(const atom *a)
{
    // The result lives in the thread's buffer and holds until the next atom_string on this thread;
    // a caller that needs it longer copies it, as argument_text does.
    char *out = thread_buffer(0);
    if (!a) {
        write_text(out, "(end)");
        return out;
    }
    switch (a->type) {
        case atomtype_long:
            std::snprintf(out, k_text_buffer, "%ld", static_cast<long>(a->value.v_long));
            break;
        case atomtype_float:
            // Two decimals, where appendatom writes six: 1.5 is "1.50" here and "1.500000" there.
            std::snprintf(out, k_text_buffer, "%.2f", a->value.v_float);
            break;
        case atomtype_sym:
            write_text(out, a->value.v_sym ? a->value.v_sym->name : "");
            break;
        case atomtype_obj:
            write_text(out, class_text(a->value.v_obj));
            break;
        case atomtype_semi:
            write_text(out, ";");
            break;
        case atomtype_comma:
            write_text(out, ",");
            break;
        case atomtype_dollar:
            std::snprintf(out, k_text_buffer, "$%ld", static_cast<long>(a->value.v_long));
            break;
        case atomtype_dollsym:
            std::snprintf(out, k_text_buffer, "$%s", a->value.v_sym ? a->value.v_sym->name : "");
            break;
        case atomtype_none:
            write_text(out, "(end)");
            break;
        default:
            write_text(out, "?");
            break;
    }
    return out;
}

const char *attostr(long type, const atom_word *value)
{
    char *out = thread_buffer(1);
    // These three kinds have a fixed text and never read the value, so only the others need one.
    if (!value && type != atomtype_none && type != atomtype_semi && type != atomtype_comma) {
        write_text(out, "?");
        return out;
    }
    switch (type) {
        case atomtype_long:
            std::snprintf(out, k_text_buffer, "%lld", static_cast<long long>(value->v_long));
            break;
        case atomtype_sym:
            write_text(out, value->v_sym ? value->v_sym->name : "");
            break;
        case atomtype_obj:
            write_text(out, class_text(value->v_obj));
            break;
        case atomtype_semi:
            write_text(out, ";");
            break;
        case atomtype_comma:
            write_text(out, ",");
            break;
        case atomtype_dollar:
            std::snprintf(out, k_text_buffer, "$%lld", static_cast<long long>(value->v_long));
            break;
        case atomtype_dollsym:
            std::snprintf(out, k_text_buffer, "$%s", value->v_sym ? value->v_sym->name : "");
            break;
        case atomtype_none:
            write_text(out, "(end)");
            break;
        default:  // floats included: their text is written by atom_string
            write_text(out, "?");
            break;
    }
    return out;
}

// Adds the atom's text and one space at the end of buffer, which must already hold terminated text
// and have room for both. No size is passed, so the caller has to allow for it.
void appendatom(const atom *a, char *buffer)
{
    if (!a || !buffer) return;
    char text[k_max_atom_text + 1];
    const char *sym = nullptr;
    switch (a->type) {
        case atomtype_long:
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(a->value.v_long));
            break;
        case atomtype_float:
            std::snprintf(text, sizeof text, "%f", a->value.v_float);
            break;
        case atomtype_sym:
            sym = a->value.v_sym ? a->value.v_sym->name : "";
            break;
        case atomtype_obj:
            sym = class_text(a->value.v_obj);
            break;
        case atomtype_dollar:
            std::snprintf(text, sizeof text, "$%ld", static_cast<long>(a->value.v_long));
            break;
        case atomtype_dollsym:
            std::snprintf(text, sizeof text, "$%s", a->value.v_sym ? a->value.v_sym->name : "");
            break;
        // Kinds without a case, such as semicolons, commas and end marks, add nothing, not even a
        // space.
        default:
            return;
    }
    if (sym) std::snprintf(text, sizeof text, "%s", sym);
    std::strcat(buffer, text);
    std::strcat(buffer, " ");
}

void atoms_totext(char *buffer, long n, const atom *atoms)
{
    if (!buffer) return;
    // Terminated before anything is added, since appendatom looks for the end of the existing
    // text.
    buffer[0] = '\0';
    if (!atoms) return;
    for (long i = 0; i < n; ++i) appendatom(atoms + i, buffer);
    const size_t len = std::strlen(buffer);
    // Drops the separator after the last atom: the integer 1 and the symbol foo give "1 foo " and
    // then "1 foo".
    if (len > 0 && buffer[len - 1] == ' ') buffer[len - 1] = '\0';
}

// Reads atoms until readatom finds no more. The array's size is not passed, so it must have room
// for every atom the text holds, up to 32767.
void text_toatoms(const char *text, short *count, atom *atoms)
{
    if (!count) return;
    *count = 0;
    if (!text || !atoms) return;
    ruv_text::TokenBuffer token;
    char *t = const_cast<char *>(text);
    atom_long position = 0;
    const auto length = static_cast<atom_long>(std::strlen(text));
    short n = 0;
    // readatom moves position forward, so each call continues where the last one stopped. The
    // bound keeps n from overflowing its short.
    while (n < std::numeric_limits<short>::max() && readatom(token.data(), &t, &position, length, atoms + n))
        ++n;
    *count = n;
}

void textToAtoms(const char *text, short *count, atom *atoms)
{
    text_toatoms(text, count, atoms);
}

// ---- comparison

long atom_equal(const atom *a, const atom *b)
{
    if (!a || !b) return 0;
    auto long_float = [](atom_long l, double f) -> long {
        // Keeps the cast below within the integer's range; infinities and NaN equal no integer.
        if (!std::isfinite(f) || std::fabs(f) >= 9223372036854775807.0) return 0;
        const double whole = std::trunc(f);
        // The whole parts must match and the fraction be under 0.001. The integer 3 equals 3.0005,
        // but not 2.9995, whose whole part is 2.
        return static_cast<atom_long>(whole) == l && std::fabs(f - whole) < 0.001;
    };
    if (a->type == atomtype_long && b->type == atomtype_long) return a->value.v_long == b->value.v_long;
    if (a->type == atomtype_float && b->type == atomtype_float) return a->value.v_float == b->value.v_float;
    if (a->type == atomtype_long && b->type == atomtype_float)
        return long_float(a->value.v_long, b->value.v_float);
    if (a->type == atomtype_float && b->type == atomtype_long)
        return long_float(b->value.v_long, a->value.v_float);
    // Equal names are the same symbol, so pointers are compared. Objects and the remaining kinds
    // are never equal here, not even an atom to itself.
    if (a->type == atomtype_sym && b->type == atomtype_sym) return a->value.v_sym == b->value.v_sym;
    return 0;
}

// ---- argument replacement

long atom_replacearg(atom *a, long argc, const atom *argv, char mark, long keep, long keepstring)
{
    if (!a) return 0;
    // Without a usable list every reference counts as missing and becomes "#k" or 0, depending on
    // keep.
    if (!argv || argc < 0) argc = 0;

    const bool is_string = atomisstring(a);
    if (a->type == atomtype_sym || is_string) {
        const char *text = nullptr;
        if (is_string)
            text = string_object_text(a->value.v_obj);
        else if (a->value.v_sym)
            text = a->value.v_sym->name;
        // A reference is the mark followed by one digit at the very start; other text is left
        // alone and 0 is returned.
        if (!text || text[0] != mark || text[1] < '0' || text[1] > '9') return 0;
        // Only one digit is read: "#12" is argument 1 followed by the text "2", so with 7 as
        // argument 1 it becomes "72".
        const long k = text[1] - '0';
        // Remembered now, because the atom is overwritten before the old string is freed.
        void *old_string = is_string ? a->value.v_obj : nullptr;

        // A reference that is the whole text takes the argument with its kind: "#1" with the float
        // 2.5 becomes that float. With text after it the result is text: "#1a" becomes "2.50a".
        if (text[2] == '\0') {
            replace_with_argument(a, k, argc, argv, keep);
        } else {
            // joined is a copy of its own, so it does not depend on the old string's text, which
            // goes away when that object is freed.
            const std::string joined = cut_text(argument_text(k, argc, argv, keep) + (text + 2));
            void *made = nullptr;
            if (is_string) {
                made = object_new_imp(gensym("nobox"), gensym("string"), const_cast<char *>(joined.c_str()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            }
            // A string object stays a string object where one can be made; otherwise the same text
            // goes in as a symbol.
            if (made)
                atom_setobj(a, made);
            else
                atom_setsym(a, gensym(joined.c_str()));
        }
        // The atom no longer refers to the old string object (unless it became it again).
        if (old_string && !keepstring && !(a->type == atomtype_obj && a->value.v_obj == old_string))
            object_free(old_string);
        return 1;
    }

    // The two kinds below stand for '$' references already parsed into atoms, so no other mark
    // concerns them.
    if (mark != '$') return 0;
    if (a->type == atomtype_dollar) {
        // The index is stored as a number here, so it may exceed 9, unlike the single digit read
        // from text.
        const long k = static_cast<long>(a->value.v_long);
        replace_with_argument(a, k, argc, argv, keep);
        return 1;
    }
    if (a->type == atomtype_dollsym && a->value.v_sym) {
        const char *text = a->value.v_sym->name;
        // The name is stored without its '$', so the digit comes first: "1-x" with the symbol foo
        // as argument 1 becomes the symbol "foo-x". The result is a symbol even when nothing
        // follows the digit.
        if (text[0] < '0' || text[0] > '9') return 0;
        const long k = text[0] - '0';
        const std::string joined = cut_text(argument_text(k, argc, argv, keep) + (text + 1));
        atom_setsym(a, gensym(joined.c_str()));
        return 1;
    }
    return 0;
}
