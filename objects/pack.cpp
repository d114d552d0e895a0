// The pack object ("list"): keeps one typed element per inlet and sends them as one
// list (or as a message when the first element is a symbol) when the left inlet
// receives something; the other inlets only store.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// A preset message holds the object, its class name and "list" before the elements.
constexpr long kPresetAtoms = 120;

// The type of each element is settled in pack_new, and store converts later values to it. Slot 0
// of proxies stays null because the leftmost inlet is the object's own. Both arrays belong to the
// object and are released in pack_free.
struct Pack {
    object ob;
    outlet *out;
    long count;
    atom *atoms;
    void **proxies;  // inlets 1 to count - 1
    long inletnum;
    void *obex;
};

ruvclass *s_pack_class = nullptr;

void *pack_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Pack *>(object_alloc(s_pack_class));
    if (!x) return nullptr;
    // Without arguments there are two elements, both the integer 0. The count is therefore at
    // least 1, and element 0 exists in every method.
    x->count = argc > 0 ? argc : 2;
    x->atoms = static_cast<atom *>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(atom))));
    // Cleared so that pack_free can tell which proxies exist: the object_free below may run before
    // a single one has been made.
    x->proxies = static_cast<void **>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(void *))));
    if (!x->atoms || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < x->count; ++i) {
        atom &e = x->atoms[i];
        atom_setlong(&e, 0);
        if (i >= argc) continue;
        // An argument sets both the type and the starting value. "3 f foo" gives the integer 3,
        // the float 0.0 and the symbol foo; the words i and f only name a type. An argument of
        // another kind leaves the integer 0.
        const atom &a = argv[i];
        if (a.type == atomtype_long || a.type == atomtype_float) {
            e = a;
        } else if (a.type == atomtype_sym && a.value.v_sym) {
            symbol *s = a.value.v_sym;
            if (std::strcmp(s->name, "i") == 0)
                atom_setlong(&e, 0);
            else if (std::strcmp(s->name, "f") == 0)
                atom_setfloat(&e, 0.0);
            else
                atom_setsym(&e, s);
        }
    }
    // Made from right to left so that the inlets stand in the order of their numbers.
    for (long i = x->count - 1; i >= 1; --i) x->proxies[i] = proxy_new(x, i, &x->inletnum);
    x->out = outlet_new(x, nullptr);
    return x;
}

void pack_free(Pack *x)
{
    if (x->proxies) {
        for (long i = 1; i < x->count; ++i)
            if (x->proxies[i]) object_free(x->proxies[i]);
        sysmem_freeptr(x->proxies);
    }
    sysmem_freeptr(x->atoms);
}

// One incoming atom into an element, converted to the element's type.
void store(atom &e, const atom &a)
{
    // The switch is on the element's type, which stays as it was. A symbol sent to a number
    // element stores 0, and a number sent to a symbol element stores the empty symbol.
    switch (e.type) {
        case atomtype_long:
            if (a.type == atomtype_long)
                e.value.v_long = a.value.v_long;
            else if (a.type == atomtype_float)
                e.value.v_long = truncate_long(a.value.v_float);
            else
                e.value.v_long = 0;
            break;
        case atomtype_float:
            if (a.type == atomtype_float)
                e.value.v_float = a.value.v_float;
            else if (a.type == atomtype_long)
                e.value.v_float = static_cast<double>(a.value.v_long);
            else
                e.value.v_float = 0.0;
            break;
        case atomtype_sym:
            e.value.v_sym = a.type == atomtype_sym && a.value.v_sym ? a.value.v_sym : empty_symbol();
            break;
        default:
            break;
    }
}

// Atoms that would fall past the last element are dropped: with 3 elements and from = 1, a list of
// 4 atoms sets elements 1 and 2 and the rest is ignored. An empty list changes nothing.
void fill(Pack *x, long from, long argc, atom *argv)
{
    for (long k = 0; k < argc && from + k < x->count; ++k) store(x->atoms[from + k], argv[k]);
}

// The result can index atoms without a further check, since an inlet number out of range becomes
// 0.
long inlet_of(Pack *x)
{
    long i = proxy_getinlet(&x->ob);
    return i >= 0 && i < x->count ? i : 0;
}

// A symbol in element 0 becomes the selector, so the elements foo, 1 and 2 leave as the message
// foo with 1 and 2. With a number first, all elements go out as a list. The stored atoms are
// passed directly, with no copy made here.
void pack_output(Pack *x)
{
    if (x->atoms[0].type == atomtype_sym)
        outlet_anything(x->out, x->atoms[0].value.v_sym, x->count - 1, x->atoms + 1);
    else
        outlet_list(x->out, gensym("list"), x->count, x->atoms);
}

void pack_bang(Pack *x)
{
    // A bang in another inlet does nothing.
    if (inlet_of(x) == 0) pack_output(x);
}

// One atom into the element of its inlet; the leftmost inlet also sends the list.
void pack_one(Pack *x, const atom &a)
{
    long i = inlet_of(x);
    // Stored before the output so that the list sent already carries the new value.
    store(x->atoms[i], a);
    if (i == 0) pack_output(x);
}

void pack_int(Pack *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    pack_one(x, a);
}

void pack_float(Pack *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    pack_one(x, a);
}

void pack_symbol(Pack *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : empty_symbol());
    pack_one(x, a);
}

void pack_list(Pack *x, symbol *, long argc, atom *argv)
{
    long i = inlet_of(x);
    // The list spreads to the right from the inlet it came in by: "10 20" in inlet 1 sets elements
    // 1 and 2.
    fill(x, i, argc, argv);
    if (i == 0) pack_output(x);
}

// Works like pack_list but sends nothing, even from the leftmost inlet.
void pack_set(Pack *x, symbol *, long argc, atom *argv)
{
    fill(x, inlet_of(x), argc, argv);
}

void pack_anything(Pack *x, symbol *s, long argc, atom *argv)
{
    if (s == gensym("list")) {
        pack_list(x, s, argc, argv);
        return;
    }
    long i = inlet_of(x);
    // The arguments go to the elements after this inlet's and the selector into its own. "foo 1 2"
    // in inlet 0 offers foo to element 0, which keeps it only if it is a symbol element, and 1 and
    // 2 to the next two. In the last inlet the arguments have nowhere to go and are dropped.
    fill(x, i + 1, argc, argv);
    atom a;
    atom_setsym(&a, s ? s : empty_symbol());
    store(x->atoms[i], a);
    if (i == 0) pack_output(x);
}

void pack_nth(Pack *x, atom_long n)
{
    // n counts from 1, so nth 1 sends element 0. Any n outside the list is ignored.
    if (n < 1 || n > x->count) return;
    const atom &e = x->atoms[n - 1];
    if (e.type == atomtype_long)
        outlet_int(x->out, e.value.v_long);
    else if (e.type == atomtype_float)
        outlet_float(x->out, e.value.v_float);
    else if (e.type == atomtype_sym)
        send_selector(x->out, e.value.v_sym);
}

void pack_send(Pack *x, symbol *, long argc, atom *argv)
{
    object *target = send_target(&x->ob, argc, argv);
    // Works from the leftmost inlet only. The message has the same form as in pack_output but goes
    // straight to the target and not through the outlet.
    if (!target || inlet_of(x) != 0 || object_isnogood(target)) return;
    if (x->atoms[0].type == atomtype_sym)
        typedmess(target, x->atoms[0].value.v_sym, x->count - 1, x->atoms + 1);
    else
        typedmess(target, gensym("list"), x->count, x->atoms);
}

void pack_preset(Pack *x)
{
    // The symbol's thing holds the buffer that takes the preset; when it is empty there is nothing
    // to store into.
    void *buffer = gensym("_preset")->thing;
    if (!buffer || object_isnogood(buffer)) return;
    atom message[kPresetAtoms];
    atom_setobj(&message[0], x);
    atom_setsym(&message[1], object_classname(x));
    atom_setsym(&message[2], gensym("list"));
    // Elements beyond what one preset message holds are not stored.
    long n = x->count < kPresetAtoms - 3 ? x->count : kPresetAtoms - 3;
    // The first three places are taken, so at most 117 elements fit. The stored "list" message is
    // one that pack_list accepts, which is how the values can be put back.
    for (long i = 0; i < n; ++i) message[3 + i] = x->atoms[i];
    binbuf_insert(static_cast<binbuf *>(buffer), nullptr, 3 + n, message);
}

const char *type_name(const atom &a)
{
    switch (a.type) {
        case atomtype_sym:
            return "symbol";
        case atomtype_float:
            return "float";
        case atomtype_long:
            return "int";
        default:
            // Not reached for elements made by pack_new, which creates only integers, floats and
            // symbols.
            return "???";
    }
}

void pack_assist(Pack *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_OUTLET) {
        std::snprintf(text, ASSIST_BUFSIZE, "Combined list from Inputs");
    } else if (kind == ASSIST_INLET && index >= 0 && index < x->count) {
        if (index == 0)
            std::snprintf(text, ASSIST_BUFSIZE, "%s to be Element 1 In List, Causes Output",
                          type_name(x->atoms[0]));
        else
            std::snprintf(text, ASSIST_BUFSIZE, "%s to be Element %ld In List", type_name(x->atoms[index]),
                          index + 1);
    }
}

}  // namespace

void pack_initclass(void)
{
    if (s_pack_class) return;
    ruvclass *c = class_new("pack", as_method(pack_new), as_method(pack_free),
                            static_cast<long>(sizeof(Pack)), nullptr, atomtype_gimme, 0);
    // s_pack_class stays null after a failure, so a later call tries again.
    if (!c) return;
    class_obexoffset_set(c, offsetof(Pack, obex));
    class_addmethod(c, as_method(pack_bang), "bang", 0);
    class_addmethod(c, as_method(pack_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(pack_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(pack_symbol), "symbol", atomtype_sym, 0);
    class_addmethod(c, as_method(pack_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(pack_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(pack_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(pack_nth), "nth", atomtype_long, 0);
    class_addmethod(c, as_method(pack_send), "send", atomtype_gimme, 0);
    class_addmethod(c, as_method(pack_preset), "preset", 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(pack_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // The class can then be created under the name "list" as well.
    class_alias(c, gensym("list"));
    s_pack_class = c;
}
