// Key paths into nested dictionaries ("a::b[1]::c") and the replacement of patcher
// arguments in a dictionary's atoms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary_internal.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// A path name split into its key and an optional index in square brackets.
struct PathName {
    std::string key;
    bool indexed = false;
    long index = 0;
};

// Takes a trailing "[n]" as an index and the text before the first bracket as the key: "b[1]"
// gives key "b" and index 1. When the brackets are empty or hold nothing strtol can read, as in
// "b[]" or "b[x]", the whole name stays the key.
PathName parse_name(std::string_view name)
{
    PathName p;
    p.key = std::string(name);
    if (name.size() < 3 || name.back() != ']') return p;
    const size_t open = name.find('[');
    if (open == std::string_view::npos || open + 1 >= name.size() - 1) return p;
    const std::string number(name.substr(open + 1, name.size() - open - 2));
    char *end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    if (end == number.c_str()) return p;
    p.key = std::string(name.substr(0, open));
    p.indexed = true;
    // A negative number is passed on as it is; dictionary_get_ex does the range check.
    p.index = n;
    return p;
}

// The key symbol of a name; null when no such symbol exists (then no dictionary holds it).
symbol *key_of(const std::string &name)
{
    return lookupsym(name.c_str(), nullptr);
}

// With an index the format must take a long and then a string, without one just a string. A
// non-null errtext needs room for DICTIONARY_PATH_MAX + 64 bytes.
void write_error(char *errtext, const char *format, const char *name, long index, bool with_index)
{
    if (!errtext) return;
    if (with_index)
        std::snprintf(errtext, DICTIONARY_PATH_MAX + 64, format, index, name);
    else
        std::snprintf(errtext, DICTIONARY_PATH_MAX + 64, format, name);
}

bool is_dictionary(const atom *a)
{
    return a->type == atomtype_obj && atomisdictionary(a) && !object_isnogood(a->value.v_obj);
}

}  // namespace

// Each name before the last must lead to a dictionary, or the call fails with a message. The last
// name is looser: a missing key or an index out of range still returns RUV_ERR_NONE, so callers
// must set *ac and *av beforehand and look at them afterwards. For "a::b[1]::c", a is fetched as a
// dictionary, atom 1 of b must be one too, and c supplies the result.
ruv_err dictionary_get_ex(dictionary *x, symbol *path, long *ac, atom **av, char *errtext)
{
    if (!x || !path || !ac || !av) return RUV_ERR_GENERIC;
    const std::string_view text(path->name);
    if (text.size() >= DICTIONARY_PATH_MAX) {
        if (errtext) std::snprintf(errtext, DICTIONARY_PATH_MAX + 64, "key path too long");
        return RUV_ERR_GENERIC;
    }
    std::vector<std::string_view> names;
    // The piece after the last separator is pushed even when empty, so names holds at least one
    // entry and names.back() is valid for an empty path too.
    for (size_t start = 0;;) {
        const size_t sep = text.find("::", start);
        if (sep == std::string_view::npos) {
            names.push_back(text.substr(start));
            break;
        }
        names.push_back(text.substr(start, sep - start));
        start = sep + 2;
    }

    dictionary *current = x;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        const PathName p = parse_name(names[i]);
        symbol *key = key_of(p.key);
        if (!p.indexed) {
            object *sub = nullptr;
            if (!key || dictionary_getdictionary(current, key, &sub) != RUV_ERR_NONE) {
                write_error(errtext, "no dictionary named %s, cannot get value", p.key.c_str(), 0, false);
                return RUV_ERR_GENERIC;
            }
            current = reinterpret_cast<dictionary *>(sub);
            continue;
        }
        long n = 0;
        atom *atoms = nullptr;
        if (!key || dictionary_getatoms(current, key, &n, &atoms) != RUV_ERR_NONE) {
            write_error(errtext, "no dictionary named %s, cannot get value", p.key.c_str(), 0, false);
            return RUV_ERR_GENERIC;
        }
        // The range check has to come before is_dictionary, which reads the atom at that index.
        if (p.index < 0 || p.index >= n) {
            write_error(errtext, "index %ld out of range for dictionary named %s", p.key.c_str(), p.index,
                        true);
            return RUV_ERR_GENERIC;
        }
        if (!is_dictionary(atoms + p.index)) {
            write_error(errtext, "index %ld for dictionary named %s is not itself a dictionary",
                        p.key.c_str(), p.index, true);
            return RUV_ERR_GENERIC;
        }
        current = static_cast<dictionary *>(atoms[p.index].value.v_obj);
    }

    const PathName last = parse_name(names.back());
    symbol *key = key_of(last.key);
    long n = 0;
    atom *atoms = nullptr;
    // A missing last key leaves the caller's count and atoms as they were.
    if (!key || dictionary_getatoms(current, key, &n, &atoms) != RUV_ERR_NONE) return RUV_ERR_NONE;
    // Without an index the whole array is handed out; with one, *av points at that single atom
    // inside the array, not at the start of a block.
    if (!last.indexed) {
        *ac = n;
        *av = atoms;
    } else if (last.index >= 0 && last.index < n) {
        *ac = 1;
        *av = atoms + last.index;
    } else {
        *ac = 0;
        *av = nullptr;
    }
    return RUV_ERR_NONE;
}

// ===========================================================================
// Argument replacement

namespace {

// Gives symbols and strings the same plain text, so a string atom and a symbol with equal
// characters compare as equal in dictionary_replaceargs. Null symbols and null string text count
// as "".
std::string text_of(const atom *a)
{
    if (a->type == atomtype_sym) return a->value.v_sym ? a->value.v_sym->name : "";
    if (atomisstring(a)) {
        const char *t = string_getptr(static_cast<string *>(a->value.v_obj));
        return t ? t : "";
    }
    return atom_string(a);
}

}  // namespace

// Replaces arguments directly in the stored atoms and hands back what they held before, with
// strings turned into symbols. It returns 1 and a block the caller must free only when some atom's
// text changed; otherwise it returns 0 with *ac 0 and *av null.
long dictionary_replaceargs(dictionary *x, symbol *key, long argc, atom *argv, char marker, long keep,
                            long *ac, atom **av)
{
    if (!ac || !av) return 0;
    *ac = 0;
    *av = nullptr;
    long n = 0;
    atom *stored = nullptr;
    long flags = 0;
    if (!dictionary_stored_atoms(x, key, &n, &stored, &flags) || n <= 0) return 0;
    // Replaced strings are freed below only when none of these three flags is set on the entry.
    const bool owned = !(flags & (ELEMENT_KEEP | ELEMENT_PLAIN | ELEMENT_MEMORY));
    long count = 0;
    atom *copy = nullptr;
    // The copy is made before any replacement, so a failure here leaves the dictionary untouched.
    if (copyatoms(n, stored, &count, &copy) != RUV_ERR_NONE || !copy) return 0;

    bool changed = false;
    for (long i = 0; i < count; ++i) {
        if (!atom_replacearg(stored + i, argc, argv, marker, keep, 1)) continue;
        // The copy still refers to the string the stored atom held before.
        if (atomisstring(copy + i)) {
            // The pointer is saved and its text interned before object_free, since atom_setsym
            // overwrites the copy's reference. The string is kept if the stored atom still points
            // to it.
            void *old = copy[i].value.v_obj;
            const char *t = string_getptr(static_cast<string *>(old));
            atom_setsym(copy + i, gensym(t ? t : ""));
            if (owned && !(stored[i].type == atomtype_obj && stored[i].value.v_obj == old)) object_free(old);
        }
        if (text_of(stored + i) != text_of(copy + i)) changed = true;
    }
    // Atoms replaced by equal text stay replaced in the dictionary; just the copy is dropped.
    if (!changed) {
        sysmem_freeptr(copy);
        return 0;
    }
    // Strings that stayed belong to the dictionary; the copy holds their text only.
    for (long i = 0; i < count; ++i) {
        if (!atomisstring(copy + i)) continue;
        const char *t = string_getptr(static_cast<string *>(copy[i].value.v_obj));
        atom_setsym(copy + i, gensym(t ? t : ""));
    }
    *ac = count;
    *av = copy;
    return 1;
}
