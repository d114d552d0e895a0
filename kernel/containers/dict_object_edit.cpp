// Editing the dict object's dictionary: set, replace and append of key paths (with
// an index into a key's values), parsing dictionary syntax into the whole dictionary
// or one key, removing keys and cloning another registered dictionary.
#include <climits>
#include <vector>

#include "kernel/containers/dict_object_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace ruv_dictobj {

namespace {

// The values with references resolved into objects the dictionary may own: clones of
// dictionaries and strings, clones of other objects where they can be cloned, and the
// placeholder symbol of an object that cannot (the sender keeps its own objects).
std::vector<atom> resolved(long argc, const atom *argv)
{
    // The count must not be negative, since the cast would turn it into a huge size. The callers
    // here pass at least 1.
    std::vector<atom> out(static_cast<size_t>(argc));
    if (argc <= 0) return out;
    dictobj_convertatoms(argc, argv, nullptr, out.data());
    for (long i = 0; i < argc; i++) {
        atom &a = out[static_cast<size_t>(i)];
        if (a.type != atomtype_obj) continue;
        // Clones are ours; an object passed or referenced as it is belongs to someone else.
        bool clone = argv[i].type == atomtype_obj ? a.value.v_obj != argv[i].value.v_obj
                                                  : (atomisdictionary(&a) || atomisstring(&a));
        // This object is already a fresh copy, so cloning it again would leak the first one.
        if (clone) continue;
        object *copy =
            object_isnogood(a.value.v_obj) ? nullptr : object_clone(static_cast<object *>(a.value.v_obj));
        // An atom that is still an object after this step belongs to the caller, who must hand it
        // to a dictionary or free it.
        if (copy)
            atom_setobj(&a, copy);
        else
            dictobj_atom_safety_flags(&a, 0);
    }
    return out;
}

// For values that a dictionary did not take. The atoms keep their old pointers, so the vector must
// not be used again afterwards.
void free_resolved(std::vector<atom> &values)
{
    for (atom &a : values)
        if (a.type == atomtype_obj && a.value.v_obj) object_free(a.value.v_obj);
}

const char *key_text(const atom *key)
{
    return atom_gettype(key) == atomtype_sym ? atom_getsym(key)->name : atom_string(key);
}

// Stores one resolved value under the key; false when its type cannot be stored.
bool store_one(dictionary *d, symbol *key, atom &v)
{
    switch (v.type) {
        case atomtype_long:
            dictionary_appendlong(d, key, v.value.v_long);
            return true;
        case atomtype_float:
            dictionary_appendfloat(d, key, v.value.v_float);
            return true;
        case atomtype_sym:
            dictionary_appendsym(d, key, v.value.v_sym);
            return true;
        case atomtype_obj:
            // Ownership is settled here either way: the dictionary takes the object or it is
            // freed. After a true result the caller must not free v.
            if (dictionary_appendobject(d, key, static_cast<object *>(v.value.v_obj)) != RUV_ERR_NONE)
                object_free(v.value.v_obj);
            return true;
        default:
            return false;
    }
}

// Replaces value `index` of the key in place; false when the index lies outside.
bool replace_at(dictionary *d, symbol *key, long index, atom &v)
{
    object *array = nullptr;
    // A key holding a list is edited inside its atom array. The pointer in av is written through,
    // so the list is not rebuilt.
    if (dictionary_entryisatomarray(d, key) && dictionary_getatomarray(d, key, &array) == RUV_ERR_NONE &&
        array) {
        auto *a = reinterpret_cast<atomarray *>(array);
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(a, &ac, &av);
        if (index < 0 || index >= ac) return false;
        atom old = av[index];
        av[index] = v;
        // The old value is freed only when the array owns its objects, and only after the slot
        // already holds the new one.
        if (old.type == atomtype_obj && old.value.v_obj &&
            (atomarray_getflags(a) & ATOMARRAY_FLAG_FREECHILDREN))
            object_free(old.value.v_obj);
        return true;
    }
    // A key with a single value counts as a list of one: index 0 overwrites it, while index 1 or a
    // missing key is refused.
    if (!dictionary_hasentry(d, key) || index != 0) return false;
    return store_one(d, key, v);
}

}  // namespace

// The first atom is the key path and the rest are values. One atom, two atoms and longer lists are
// stored in different ways, and the change notice goes out at the end.
void set_values(t_dictobj *x, symbol *selector, long argc, atom *argv)
{
    if (argc < 1 || !x->dict) return;
    bool create = selector == gensym("replace");
    dictionary *target = nullptr;
    symbol *key = nullptr;
    // LONG_MIN means that the path carried no index. A negative index therefore still counts as an
    // index and is refused later by replace_at.
    long index = LONG_MIN;
    if (dictobj_key_parse(&x->ob, x->dict, argv, create ? 1 : 0, &target, &key, &index) != RUV_ERR_NONE)
        return;
    bool indexed = index != LONG_MIN;
    // An index addresses one value, so exactly the key and one value are accepted. An indexed path
    // followed by 5 6 gives argc 3 and stops here.
    if (indexed && argc != 2) {
        object_error(&x->ob, "wrong number of values for setting array member %s", key->name);
        return;
    }
    // A key without values keeps an entry, holding the empty symbol.
    if (argc == 1) {
        dictionary_appendsym(target, key, ps_);
    } else if (argc == 2) {
        std::vector<atom> v = resolved(1, argv + 1);
        if (indexed) {
            if (!replace_at(target, key, index, v[0])) {
                // The refused value is still ours. It is freed even when quiet suppresses the
                // message.
                free_resolved(v);
                if (!x->quiet) object_error(&x->ob, "index out of range for key %s", key->name);
                return;
            }
        } else if (!store_one(target, key, v[0])) {
            // Nothing has to be freed here, because store_one returns false only for atoms that
            // are not objects.
            object_error(&x->ob, "can't set key with this data type");
            return;
        }
    } else {
        dictionary *named = nullptr;
        // This branch has at least three atoms, so argv + 2 is readable. The values "dictionary
        // foo" store a clone of the dictionary registered as foo; if there is none, both atoms
        // take the ordinary list path below.
        if (atom_getsym(argv + 1) == gensym("dictionary") && atom_gettype(argv + 2) == atomtype_sym &&
            argc == 3)
            named = dictobj_findregistered_clone(atom_getsym(argv + 2));
        if (named) {
            if (dictionary_appenddictionary(target, key, reinterpret_cast<object *>(named)) != RUV_ERR_NONE)
                object_free(named);
        } else {
            std::vector<atom> v = resolved(argc - 1, argv + 1);
            if (dictionary_appendatoms(target, key, argc - 1, v.data()) != RUV_ERR_NONE) free_resolved(v);
        }
    }
    // Refused input has returned before this point, so it sends no change notice.
    dictobj_modify(&x->ob, target);
}

void append_values(t_dictobj *x, long argc, atom *argv)
{
    if (argc < 1 || !x->dict) return;
    if (atom_gettype(argv) != atomtype_sym && !atomisstring(argv)) {
        object_error(&x->ob, "append: the key must be a symbol");
        return;
    }
    dictionary *target = nullptr;
    symbol *key = nullptr;
    // The null in the last place means that append takes no index, unlike set_values.
    if (dictobj_key_parse(&x->ob, x->dict, argv, 1, &target, &key, nullptr) != RUV_ERR_NONE) return;
    long have = 0;
    atom *current = nullptr;
    bool hasValues = dictionary_getatoms(target, key, &have, &current) == RUV_ERR_NONE && have > 0;
    // With no values to extend, an append amounts to a replace. set_values sends the change notice
    // itself, so this path returns without a second one.
    if (argc < 2 || !hasValues) {
        set_values(x, gensym("replace"), argc, argv);
        return;
    }
    std::vector<atom> added = resolved(argc - 1, argv + 1);
    object *array = nullptr;
    if (dictionary_entryisatomarray(target, key) &&
        dictionary_getatomarray(target, key, &array) == RUV_ERR_NONE && array) {
        if (!(atomarray_getflags(reinterpret_cast<atomarray *>(array)) & ATOMARRAY_FLAG_FREECHILDREN)) {
            // An array that does not own its objects must not be handed new ones.
            for (atom &a : added)
                if (a.type == atomtype_obj) {
                    // The pointer is saved first because the next call overwrites the atom with a
                    // placeholder. The clone made by resolved would otherwise be lost.
                    object *o = static_cast<object *>(a.value.v_obj);
                    dictobj_atom_safety_flags(&a, 0);
                    object_free(o);
                }
        }
        atomarray_appendatoms(reinterpret_cast<atomarray *>(array), static_cast<long>(added.size()),
                              added.data());
    } else {
        // A single value has no array to extend, so a full list is built and stored over it. A key
        // holding 1 with 2 3 appended gives have 1 and the list 1 2 3. The old value is copied
        // first because current points into the entry being overwritten.
        std::vector<atom> all = resolved(have, current);
        all.insert(all.end(), added.begin(), added.end());
        // Both vectors now hold the same object pointers from added, so only all may be freed.
        if (dictionary_appendatoms(target, key, static_cast<long>(all.size()), all.data()) != RUV_ERR_NONE)
            free_resolved(all);
    }
    dictobj_modify(&x->ob, target);
}

void parse_all(t_dictobj *x, long argc, atom *argv)
{
    if (!x->dict) return;
    dictionary *d = nullptr;
    // The text is parsed into a separate dictionary, so a syntax error leaves the present contents
    // untouched.
    if (dictobj_dictionaryfromatoms_extended(&d, nullptr, argc, argv) != RUV_ERR_NONE || !d) {
        if (d) object_free(d);
        return;
    }
    // The existing dictionary is refilled rather than exchanged, so x->dict stays the same pointer
    // for whoever else holds it.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dictobj_modify(&x->ob, nullptr);
}

void setparse(t_dictobj *x, long argc, atom *argv)
{
    if (argc < 1 || !x->dict) return;
    dictionary *parsed = nullptr;
    // A key with nothing after it stores an empty dictionary under that key.
    if (argc > 1) {
        if (dictobj_dictionaryfromatoms_extended(&parsed, nullptr, argc - 1, argv + 1) != RUV_ERR_NONE ||
            !parsed) {
            if (parsed) object_free(parsed);
            return;
        }
    } else {
        parsed = dictionary_new();
        if (!parsed) return;
    }
    dictionary *target = nullptr;
    symbol *key = nullptr;
    // The parsed dictionary remains ours until dictionary_appenddictionary succeeds, so each
    // failure from here on has to free it.
    if (dictobj_key_parse(&x->ob, x->dict, argv, 0, &target, &key, nullptr) != RUV_ERR_NONE) {
        object_free(parsed);
        return;
    }
    if (dictionary_appenddictionary(target, key, reinterpret_cast<object *>(parsed)) != RUV_ERR_NONE) {
        object_free(parsed);
        return;
    }
    dictobj_modify(&x->ob, target);
}

void remove_key(t_dictobj *x, const atom *keyatom)
{
    if (!x->dict) return;
    dictionary *target = nullptr;
    symbol *key = nullptr;
    if (dictobj_key_parse(&x->ob, x->dict, keyatom, 0, &target, &key, nullptr) != RUV_ERR_NONE) return;
    // With quiet set, a failed removal takes this branch too: no error is posted, and the notice
    // is still sent.
    if (dictionary_deleteentry(target, key) == RUV_ERR_NONE || x->quiet)
        dictobj_modify(&x->ob, target);
    else
        object_error(&x->ob, "failed to remove key named '%s'", key_text(keyatom));
}

void clone_from(t_dictobj *x, symbol *name)
{
    if (!x->dict || !name) return;
    // Symbols are unique per name, so comparing pointers compares the names.
    if (name == x->name) {
        object_warn(&x->ob, "cannot clone dictionary '%s' to itself.", name->name);
        return;
    }
    // This reference is retained and must be matched by the release below. An unknown name ends
    // the call without a message.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) return;
    // The name may differ and still lead to the dictionary already held here, in which case there
    // is nothing to copy.
    if (d != x->dict) dictionary_clone_to_existing(d, x->dict);
    dictobj_release(d);
    dictobj_modify(&x->ob, nullptr);
}

}  // namespace ruv_dictobj
