// The pcontrol object: opens and closes the windows of the subpatchers its outlet is
// connected to, switches their MIDI objects, loads patchers by name and opens help
// patchers. Everything it does happens later, on the main thread.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// The message handlers registered in pcontrol_initclass only queue work with defer_low. The do_
// functions run later and either send through out or call the loader, so they check the state of
// patcher when they run, not when the message came in.
struct Pcontrol {
    object ob;
    outlet *out;
    object *patcher;
    void *obex;
};

ruvclass *s_pcontrol_class = nullptr;

// The class of the patcher the object was made in: the class of the subpatchers it
// controls.
symbol *controlled_class(Pcontrol *x)
{
    // The pointer was stored at creation and may have outlived its patcher. A null or invalid one
    // gives the class name jpatcher instead.
    if (x->patcher && !object_isnogood(x->patcher)) return object_classname(x->patcher);
    return gensym("jpatcher");
}

void *pcontrol_new()
{
    auto *x = static_cast<Pcontrol *>(object_alloc(s_pcontrol_class));
    if (!x) return nullptr;
    // The symbol #P is bound to the patcher while its objects are being made, so it has to be read
    // here and kept for later.
    x->patcher = static_cast<object *>(gensym("#P")->thing);
    x->out = outlet_new(x, nullptr);
    return x;
}

void do_enable(Pcontrol *x, symbol *, long argc, atom *argv)
{
    atom pair[2];
    // A missing argument counts as 0, so enable 1 sends setrock with the pair 1 0.
    atom_setlong(pair, argc > 0 ? atom_getlong(argv) : 0);
    atom_setlong(pair + 1, argc > 1 ? atom_getlong(argv + 1) : 0);
    // The atom count 2 travels in a pointer-typed parameter, hence the cast. It must stay equal to
    // the length of pair.
    outlet_msg(x->out, controlled_class(x), gensym("setrock"), reinterpret_cast<void *>(2L), pair);
}

void do_open(Pcontrol *x, symbol *, long, atom *)
{
    outlet_msg(x->out, controlled_class(x), gensym("dblclick"), nullptr, nullptr);
}

void do_close(Pcontrol *x, symbol *, long, atom *)
{
    outlet_msg(x->out, controlled_class(x), gensym("wclose"), nullptr, nullptr);
}

void do_load(Pcontrol *, symbol *s, long argc, atom *argv)
{
    // The first atom must be a symbol, the patcher's name. Anything else ends the request without
    // a message.
    if (argc < 1 || !argv || argv[0].type != atomtype_sym || !argv[0].value.v_sym) return;
    const bool shroud = s == gensym("shroud");
    const bool unique = s == gensym("loadunique");
    // The selector picks the last two arguments: load gives 1 and 0, shroud gives 0 and 0,
    // loadunique gives 1 and 1. The atoms after the name go along as arguments, so load foo 3 4
    // passes foo and the two atoms 3 4.
    nameload_unique(argv[0].value.v_sym->name, argc - 1, argv + 1, shroud ? 0 : 1, unique ? 1 : 0);
}

void do_help(Pcontrol *, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv && argv[0].type == atomtype_sym && argv[0].value.v_sym)
        classname_openhelp(argv[0].value.v_sym->name);
}

template <void (*Fn)(Pcontrol *, symbol *, long, atom *)>
void later(Pcontrol *x, symbol *s, long argc, atom *argv)
{
    // Fn is a template argument, so each instance is a plain function that can be registered as a
    // method. The selector s is passed on because do_load tells its three messages apart by it.
    defer_low(x, as_method(Fn), s, argc, argv);
}

void pcontrol_enable(Pcontrol *x, atom_long flag, atom_long n)
{
    atom a[2];
    atom_setlong(a, flag);
    atom_setlong(a + 1, n);
    defer_low(x, as_method(do_enable), gensym("enable"), 2, a);
}

void pcontrol_help(Pcontrol *x, symbol *name)
{
    atom a;
    // A null name becomes the empty symbol, so do_help gets a symbol atom in either case.
    atom_setsym(&a, name ? name : empty_symbol());
    defer_low(x, as_method(do_help), gensym("help"), 1, &a);
}

void pcontrol_assist(Pcontrol *, void *, long kind, long, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET)
        std::strcpy(text, " Control Message to Send to Patcher Window");
    else if (kind == ASSIST_OUTLET)
        std::strcpy(text, " Connect to Inlet of Patcher to be Controlled");
}

}  // namespace

void pcontrol_initclass(void)
{
    if (s_pcontrol_class) return;
    ruvclass *c = class_new("pcontrol", as_method(pcontrol_new), nullptr, static_cast<long>(sizeof(Pcontrol)),
                            nullptr, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Pcontrol, obex));
    class_addmethod(c, as_method(pcontrol_enable), "enable", atomtype_long, atomtype_deflong, 0);
    class_addmethod(c, as_method(later<do_open>), "open", atomtype_gimme, 0);
    class_addmethod(c, as_method(later<do_close>), "close", atomtype_gimme, 0);
    class_addmethod(c, as_method(later<do_load>), "load", atomtype_gimme, 0);
    class_addmethod(c, as_method(later<do_load>), "shroud", atomtype_gimme, 0);
    class_addmethod(c, as_method(later<do_load>), "loadunique", atomtype_gimme, 0);
    class_addmethod(c, as_method(pcontrol_help), "help", atomtype_sym, 0);
    class_addmethod(c, as_method(pcontrol_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    s_pcontrol_class = c;
}
