// The dictionary wrapper "dictwrap" ("nobox"): the dict object without inlets and
// outlets, for callers that want values back. Each method takes an atom list and
// answers through the result atom; objects it hands back (atom arrays, wrappers of
// sub-dictionaries, the stringify text) are new and belong to the caller, except the
// stringify text, which the wrapper keeps and replaces on the next call.
#include <climits>
#include <cstring>

#include "kernel/containers/dict_object_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruv_dictobj {

namespace {

using Method = long (*)(t_dictobj *, symbol *, long, atom *, atom *);

// The cast drops the signature, so the function must be called with its real one. For the methods
// in the table that is Method, which atomtype_gimmeback has to match.
template <typename F>
method M(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

long answer_long(atom *rv, atom_long v)
{
    atom_setlong(rv, v);
    return 0;
}

// Failure shows in the return value as well as in the atom, so a caller can tell it from a method
// whose result happens to be -1.
long no_answer(atom *rv)
{
    atom_setlong(rv, -1);
    return -1;
}

long w_clear(t_dictobj *x, symbol *, long, atom *, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    dictionary_clear(x->dict);
    dictobj_modify(&x->ob, nullptr);
    return answer_long(rv, 0);
}

// Without an argument nothing is removed and the answer is still 0; 0 only says that there was a
// dictionary to work on.
long w_remove(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    if (argc >= 1) remove_key(x, argv);
    return answer_long(rv, 0);
}

long w_clone(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // Any argument but a symbol is passed over, leaving the contents as they were.
    if (argc >= 1 && atom_gettype(argv) == atomtype_sym) clone_from(x, atom_getsym(argv));
    return answer_long(rv, 0);
}

// A new wrapper holding a clone of d, under a name of its own.
object *wrap_clone(dictionary *d)
{
    // The class name must match the one dictwrap_makeclass registers.
    object *w = static_cast<object *>(dictobj_new(gensym("dictwrap"), 0, nullptr));
    t_dictobj *x = as_dictobj(w);
    if (!x) return nullptr;
    // The clone goes into the dictionary the new wrapper already has, so d stays with its holder
    // and freeing the wrapper does not touch it.
    dictionary_clone_to_existing(d, x->dict);
    return w;
}

// Answers one value as itself and several as a new atom array. With 10 20 30 under the key, no
// index gives an array of three, index 1 gives 20, and index 3 gives -1.
long w_get(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict || argc < 1) return no_answer(rv);
    long ac = 0;
    atom *av = nullptr;
    if (!get_values(x, argv, &ac, &av, true)) return no_answer(rv);
    if (argc >= 2) {
        atom_long index = atom_getlong(argv + 1);
        if (index < 0 || index >= ac) return no_answer(rv);
        // Narrowing the list to the chosen value lets the single-value branch below serve both
        // cases.
        av += index;
        ac = 1;
    }
    if (ac == 1) {
        // A dictionary goes out as a wrapper around a clone. Any other value is copied as an atom,
        // so an object in it is the same object, not a copy.
        if (atomisdictionary(av)) {
            object *w = wrap_clone(static_cast<dictionary *>(atom_getobj(av)));
            if (!w) return no_answer(rv);
            atom_setobj(rv, w);
        } else {
            *rv = *av;
        }
        return 0;
    }
    // Dictionaries among several values are not wrapped; asking for them by index is what gives a
    // wrapper.
    atomarray *a = atomarray_new(ac, av);
    if (!a) return no_answer(rv);
    atom_setobj(rv, a);
    return 0;
}

// Registered as both "set" and "replace", so s is passed on for set_values to tell them apart.
long w_set(t_dictobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    set_values(x, s, argc, argv);
    return answer_long(rv, 0);
}

long w_append(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    append_values(x, argc, argv);
    return answer_long(rv, 0);
}

long w_parse(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    parse_all(x, argc, argv);
    return answer_long(rv, 0);
}

long w_setparse(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    setparse(x, argc, argv);
    return answer_long(rv, 0);
}

long w_getkeys(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // A nonzero first argument asks for sorted keys; otherwise they come in insertion order. An
    // empty dictionary yields null here and so answers -1, unlike w_getnames.
    atomarray *keys = keys_array(x, argc > 0 && atom_getlong(argv) != 0);
    if (!keys) return no_answer(rv);
    atom_setobj(rv, keys);
    return 0;
}

long w_getnames(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // The names come from the registry, not from x. A nonzero first argument includes the unique
    // ones.
    atomarray *names = names_array(argc > 0 && atom_getlong(argv) != 0);
    // Null may just mean that no name was kept, so the caller gets an empty array instead of a
    // failure.
    if (!names) names = atomarray_new(0, nullptr);
    if (!names) return no_answer(rv);
    atom_setobj(rv, names);
    return 0;
}

long w_contains(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // A missing key argument answers 0, not -1; -1 is left for a wrapper without a dictionary.
    return answer_long(rv, argc >= 1 && contains(x, argv) ? 1 : 0);
}

long w_getsize(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_long size = 0;
    // Size 0 is a valid answer, so failure has to come back as -1.
    if (!x->dict || argc < 1 || !getsize(x, argv, &size)) return no_answer(rv);
    return answer_long(rv, size);
}

long w_gettype(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *type = nullptr;
    if (!x->dict || argc < 1 || !gettype(x, argv, &type)) return no_answer(rv);
    atom_setsym(rv, type);
    return 0;
}

long w_stringify(t_dictobj *x, symbol *, long, atom *, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    jsonwriter *w = jsonwriter_new();
    if (!w) return no_answer(rv);
    jsonwriter_writedictionary(w, x->dict);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // The text is copied into a string of its own before the writer is freed on the next line.
    string *text = string_new(h && *h ? *h : "");
    object_free(w);
    if (!text) return no_answer(rv);
    // The old text goes only once the new one exists, so a failed call leaves the last result
    // usable. After a successful call, the string handed out before is gone; callers must copy
    // what they want to keep and must not free it.
    if (x->stringify) object_free(x->stringify);
    x->stringify = text;
    atom_setobj(rv, text);
    return 0;
}

long w_import(t_dictobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // At most one argument is passed on, whatever the list holds. Three messages share this
    // method, and s tells import_deferred which one was sent.
    import_deferred(x, s, argc > 0 ? 1 : 0, argv);
    return answer_long(rv, 0);
}

long w_export(t_dictobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    // Without a symbol as first argument the export gets ps_ as its name.
    export_deferred(x, s, argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : ps_);
    return answer_long(rv, 0);
}

long w_writeagain(t_dictobj *x, symbol *, long, atom *, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    writeagain(x);
    return answer_long(rv, 0);
}

long w_pull(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    if (argc >= 1 && atom_gettype(argv) == atomtype_sym) pull_from_coll(x, atom_getsym(argv));
    return answer_long(rv, 0);
}

long w_push(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->dict) return no_answer(rv);
    if (argc >= 1 && atom_gettype(argv) == atomtype_sym) push_to_coll(x, atom_getsym(argv));
    return answer_long(rv, 0);
}

}  // namespace

void dictwrap_makeclass()
{
    // Instances are t_dictobj records made by dictobj_new, which is what lets the methods above
    // call the dict object's own functions on them.
    ruvclass *c = class_new("dictwrap", M(dictobj_new), M(free_instance), sizeof(t_dictobj), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    struct {
        const char *name;
        Method fn;
        bool atomex;
    } const methods[] = {
        {"clear", w_clear, false},
        {"remove", w_remove, false},
        {"clone", w_clone, false},
        {"get", w_get, false},
        {"set", w_set, true},
        {"replace", w_set, true},
        {"append", w_append, true},
        {"parse", w_parse, true},
        {"setparse", w_setparse, true},
        {"getkeys", w_getkeys, false},
        {"getnames", w_getnames, false},
        {"contains", w_contains, false},
        {"getsize", w_getsize, false},
        {"gettype", w_gettype, false},
        {"stringify", w_stringify, false},
        {"import_json", w_import, false},
        {"import_yaml", w_import, false},
        {"readany", w_import, false},
        {"export_json", w_export, false},
        {"export_yaml", w_export, false},
        {"writeagain", w_writeagain, false},
        {"pull_from_coll", w_pull, false},
        {"push_to_coll", w_push, false},
    };
    // The methods go in before the second loop, which refers to them by name.
    for (const auto &m : methods) class_addmethod(c, M(m.fn), m.name, atomtype_gimmeback, 0);
    add_shared(c);
    c->flags |= 2;
    class_register(gensym("nobox"), c);
    // Marks the methods that take values or text to parse: set, replace, append, parse and
    // setparse. A new method needs its atomex column chosen in the table.
    for (const auto &m : methods)
        if (m.atomex) class_method_addattr_parse(c, gensym(m.name), "atomex", gensym("long"), 0, "1");
    register_dictwrap_class(c);
}

}  // namespace ruv_dictobj
