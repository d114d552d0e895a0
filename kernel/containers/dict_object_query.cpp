// Questions to the dict object's dictionary: the values of a key path, whether a key
// exists, sizes and types of values (an index into a key's values is checked against
// their number), and the keys and registered names as atom arrays.
#include <climits>
#include <cstring>
#include <vector>

#include "kernel/containers/dict_object_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace ruv_dictobj {

namespace {

// The result is both the path get_values looks up and the name index_ok prints. A string object
// gives the symbol of its text, so a key passed as a symbol or as a string object ends up as the
// same symbol.
symbol *path_symbol(const atom *key)
{
    if (atom_gettype(key) == atomtype_sym) return atom_getsym(key);
    if (atomisstring(key)) return gensym(string_getptr(static_cast<string *>(atom_getobj(key))));
    return gensym(atom_string(key));
}

// A null or no-good object is reported as "null", the same as an atom without a type. Atom types
// not listed, such as a comma or a dollar, count as "symbol".
symbol *type_of(const atom &a)
{
    switch (a.type) {
        case atomtype_none:
            return gensym("null");
        case atomtype_long:
            return gensym("int");
        case atomtype_float:
            return gensym("float");
        case atomtype_sym:
            return gensym("symbol");
        case atomtype_obj:
            return a.value.v_obj && !object_isnogood(a.value.v_obj) ? object_classname(a.value.v_obj)
                                                                    : gensym("null");
        default:
            return gensym("symbol");
    }
}

// The values of the key the path names, with the index of "key[n]" (LONG_MIN when none).
// False when the path fails (silently).
bool values_at(t_dictobj *x, const atom *keyatom, long *ac, atom **av, long *index)
{
    *ac = 0;
    *av = nullptr;
    *index = LONG_MIN;
    if (!x->dict) return false;
    dictionary *target = nullptr;
    symbol *key = nullptr;
    // The previous setting is put back right after the parse, before any return, so a path that
    // fails cannot leave later parses silent.
    long saved = dictobj_key_parse_quiet(1);
    ruv_err err = dictobj_key_parse(&x->ob, x->dict, keyatom, 0, &target, &key, index);
    dictobj_key_parse_quiet(saved);
    if (err != RUV_ERR_NONE) return false;
    // A path that parses but whose values can't be fetched still answers true, with zero values:
    // getsize then reports 0, while gettype refuses.
    if (dictionary_getatoms(target, key, ac, av) != RUV_ERR_NONE) {
        *ac = 0;
        *av = nullptr;
    }
    return true;
}

// An index given with the key must name one of its values.
bool index_ok(t_dictobj *x, const atom *keyatom, long index, long count)
{
    // With three values, 0 to 2 pass while -1 and 3 are reported. Callers test for LONG_MIN first,
    // since it would be refused here as negative.
    if (index >= 0 && index < count) return true;
    object_error(&x->ob, "index %ld out of range for key %s", index, path_symbol(keyatom)->name);
    return false;
}

atomarray *symbols_array(long n, symbol **names)
{
    // No names gives null rather than an empty array, so callers must handle null even when
    // nothing failed.
    if (n <= 0) return nullptr;
    std::vector<atom> atoms(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) atom_setsym(&atoms[static_cast<size_t>(i)], names[i]);
    return atomarray_new(n, atoms.data());
}

}  // namespace

// On true there is at least one value. The outputs mean nothing on false.
bool get_values(t_dictobj *x, const atom *key, long *ac, atom **av, bool quiet)
{
    *ac = 0;
    *av = nullptr;
    if (!x->dict) return false;
    symbol *path = path_symbol(key);
    char errtext[DICTIONARY_PATH_MAX + 64];
    // Cleared because the first character decides below whether the lookup left a message of its
    // own.
    errtext[0] = 0;
    ruv_err err = dictionary_get_ex(x->dict, path, ac, av, errtext);
    // A message from the lookup is posted even when quiet is set; quiet only silences the range
    // message below.
    if (err != RUV_ERR_NONE && errtext[0]) {
        object_error(&x->ob, "%s", errtext);
        return false;
    }
    if (err != RUV_ERR_NONE || *ac <= 0) {
        if (!quiet) object_error(&x->ob, "index out of range for key %s", path->name);
        return false;
    }
    // Atoms without a type become int 0, written through the pointer the lookup returned, so
    // callers never meet atomtype_none.
    for (long i = 0; i < *ac; i++)
        if ((*av)[i].type == atomtype_none) atom_setlong(&(*av)[i], 0);
    return true;
}

bool contains(t_dictobj *x, const atom *keyatom)
{
    if (!x->dict) return false;
    dictionary *target = nullptr;
    symbol *key = nullptr;
    long saved = dictobj_key_parse_quiet(1);
    ruv_err err = dictobj_key_parse(&x->ob, x->dict, keyatom, 0, &target, &key, nullptr);
    dictobj_key_parse_quiet(saved);
    // The entry is looked up only after a good parse, as target and key are not set otherwise.
    // Lent defaults count as entries too.
    return err == RUV_ERR_NONE && dictionary_hasentry(target, key);
}

bool getsize(t_dictobj *x, const atom *keyatom, atom_long *size)
{
    long ac = 0, index = LONG_MIN;
    atom *av = nullptr;
    if (!values_at(x, keyatom, &ac, &av, &index)) return false;
    // Without an index the size is the number of values: 3 for a key holding 1 2 3, and 1 for a
    // key holding one dictionary. With "key[0]" the latter gives that dictionary's entry count,
    // and a value that is no dictionary gives 0.
    if (index == LONG_MIN) {
        *size = ac;
        return true;
    }
    if (!index_ok(x, keyatom, index, ac)) return false;
    const atom &v = av[index];
    *size = atomisdictionary(&v) ? dictionary_getentrycount(static_cast<dictionary *>(atom_getobj(&v))) : 0;
    return true;
}

bool gettype(t_dictobj *x, const atom *keyatom, symbol **type)
{
    long ac = 0, index = LONG_MIN;
    atom *av = nullptr;
    // A key without values, an empty atom array included, has no type, so av[0] below always
    // exists.
    if (!values_at(x, keyatom, &ac, &av, &index) || ac <= 0) return false;
    if (index != LONG_MIN) {
        if (!index_ok(x, keyatom, index, ac)) return false;
        *type = type_of(av[index]);
        return true;
    }
    *type = ac >= 2 ? gensym("array") : type_of(av[0]);
    return true;
}

atomarray *keys_array(t_dictobj *x, bool sorted)
{
    if (!x->dict) return nullptr;
    long n = 0;
    symbol **keys = nullptr;
    // An empty dictionary succeeds with n at 0 and also ends in null, so callers can't tell it
    // from a failure.
    if (dictionary_getkeys_ordered(x->dict, &n, &keys) != RUV_ERR_NONE || n <= 0) {
        if (keys) dictionary_freekeys(x->dict, n, keys);
        return nullptr;
    }
    // Sorts the list copied out of the dictionary; the entries keep their insertion order.
    if (sorted) symbolarray_sort(n, keys);
    atomarray *a = symbols_array(n, keys);
    // Only the list of pointers is freed; the symbols stay valid in the array.
    dictionary_freekeys(x->dict, n, keys);
    return a;
}

atomarray *names_array(bool with_unique)
{
    long n = 0;
    symbol **names = nullptr;
    if (object_register_getnames(gensym("dictionary"), &n, &names) != RUV_ERR_NONE || !names) return nullptr;
    long kept = 0;
    // Filters in place: kept never passes i, so no unread name is overwritten. From a, a unique
    // name and b, the first two places end up as a and b.
    for (long i = 0; i < n; i++)
        if (with_unique || !symbol_is_unique(names[i])) names[kept++] = names[i];
    // Only the first kept places hold wanted names; those behind them are leftovers.
    symbolarray_sort(kept, names);
    atomarray *a = symbols_array(kept, names);
    sysmem_freeptr(names);
    return a;
}

}  // namespace ruv_dictobj
