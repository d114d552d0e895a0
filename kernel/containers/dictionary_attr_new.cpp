// Creation of objects whose class takes a dictionary: the dictionary of attribute
// values built from the creation arguments (a given dictionary completed with the
// class's defaults, or a copy of the class prototype with the class's own
// arguments and the "@" settings), and the constructor call with it.
#include "kernel/objects/answers.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Builds one dictionary out of a list of creation atoms and hands it to the class's constructor as
// its single argument. object_new_fromdictionaryargs drives this: it gets the dictionary from
// object_dictionary_fromnewargs, shows it through the "#D" symbol while a UI class's constructor
// runs, and frees it afterwards when the made flag says it was created here. A dictionary passed
// in by the caller is completed in place and not freed here.
struct Keys {
    symbol *patcher = gensym("#P");
    symbol *getoverriddenprototype = gensym("getoverriddenprototype");
    symbol *stdargs = gensym("stdargs");
    symbol *poundD = gensym("#D");
};

const Keys &keys()
{
    // Filled on the first call, so gensym does not run during static initialisation.
    static const Keys k;
    return k;
}

dictionary *live_dictionary(void *p)
{
    atom a;
    atom_setobj(&a, p);
    return p && !object_isnogood(p) && atomisdictionary(&a) ? static_cast<dictionary *>(p) : nullptr;
}

typedef void (*stdargs_fn)(dictionary *d, symbol *classname, long argc, atom *argv);

// The constructor called with the converted atoms, as typed creation does.
void *construct(messlist *entry, symbol *classname, long argc, atom *argv)
{
    // With a live g_ruv_qnewobj the call goes through typedmess_fun; the code below does the
    // conversion itself when there is none.
    if (g_ruv_qnewobj && !object_isnogood(g_ruv_qnewobj))
        return typedmess_fun(g_ruv_qnewobj, entry, classname, argc, argv);
    if (entry->types[0] == atomtype_gimme)
        return reinterpret_cast<void *(*)(symbol *, long, atom *)>(entry->fn)(classname, argc, argv);
    atom converted[8];
    int count = 0;
    const long r = typedmess_checkandconverttypes(entry, argc, argv, &count, converted);
    // -1 is reported as bad and -3 as missing; after any other result the constructor is called.
    if (r == -1 || r == -3) {
        error("%s arguments for message \"%s\"", r == -1 ? "bad" : "missing", classname->name);
        return nullptr;
    }
    return funcall(entry->fn, classname, count, converted);
}

}  // namespace

dictionary *object_dictionary_fromnewargs(ruvclass *c, long argc, atom *argv, long flags, long *made)
{
    if (made) *made = 0;
    if (!c) return nullptr;
    if (argc < 0 || !argv) argc = 0;
    const Keys &k = keys();
    dictionary *d = nullptr;
    if (dictionary *given = object_dictionaryarg(argc, argv)) {
        d = given;
        dictionary_copyunique_defaults(d, c);
        // Skips the dictionary atom, so the steps below see only the arguments after it.
        ++argv;
        --argc;
    } else {
        auto *patcher = static_cast<object *>(k.patcher->thing);
        if (patcher && object_isnogood(patcher)) patcher = nullptr;
        if (patcher && !object_known_silent(patcher, k.getoverriddenprototype)) {
            // Cloned because the arguments are written into d below and must not change the
            // patcher's own prototype.
            if (dictionary *over = live_dictionary(object_method(patcher, k.getoverriddenprototype, c)))
                d = dictionary_clone(over);
        }
        if (!d) {
            dictionary *proto = dictionary_prototypefromclass(c);
            d = proto ? dictionary_clone(proto) : dictionary_new();
            // ELEMENT_KEEP makes the entry refer to the patcher without owning it, so freeing d
            // leaves the patcher alive.
            if (d && patcher) dictionary_appendobject_flags(d, k.patcher, patcher, ELEMENT_KEEP);
        }
        if (!d) return nullptr;
        if (made) *made = 1;
    }
    if (argc > 0) {
        method stdargs = class_method(c, k.stdargs);
        if (stdargs && stdargs != reinterpret_cast<method>(method_false)) {
            const bool all = (flags & OBJECT_NEW_STDARGS_ALL) || (c->flags & CLASS_FLAG_STDARGS_ALL);
            // The count is clamped before the cast to short: 40000 would otherwise wrap to -25536.
            const long leading =
                all ? argc : attr_args_offset(static_cast<short>(argc > 32767 ? 32767 : argc), argv);
            reinterpret_cast<stdargs_fn>(stdargs)(d, c->name, leading, argv);
        }
        attr_args_dictionary(d, static_cast<short>(argc > 32767 ? 32767 : argc), argv);
    }
    return d;
}

void *object_new_fromdictionaryargs(ruvclass *c, messlist *entry, symbol *classname, long argc, atom *argv,
                                    long flags)
{
    if (!c || !entry || !entry->fn) return nullptr;
    long made = 0;
    dictionary *d = object_dictionary_fromnewargs(c, argc, argv, flags, &made);
    if (!d) return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    const Keys &k = keys();
    const bool ui = class_is_ui(c);
    // Saved and put back so that a UI object created inside another's constructor leaves the outer
    // one's dictionary in place.
    void *saved = k.poundD->thing;
    if (ui) k.poundD->thing = d;
    void *x = construct(entry, classname, 1, &arg);
    if (ui) k.poundD->thing = saved;
    // Tested first because the constructor may already have freed d.
    if (made && !object_isnogood(d)) object_free(d);
    return x;
}
