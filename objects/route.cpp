// The routing object "route" (also "routepass"): compares a message's first element
// with each argument and sends the rest of the message (routepass: all of it) out of
// the outlet of every argument that matches; unmatched input leaves by the rightmost
// outlet. The right inlets change the match values.
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Called at the end of route_initclass, outside its guard, so it runs on each call.
void messfilt_initclass(void);

namespace {

using namespace ruv::internals;

// One argument and the outlet that serves it. The match can change while running; the outlet
// stays.
struct RouteItem {
    atom match;
    outlet *out;
};

// Entry i of items belongs to outlet i, and its match is set through inlet i + 1, whose proxy is
// proxies[i]. The handlers first ask route_inlet where a message came in: a right inlet stores a
// new match, while inlet 0 compares the message with all items.
struct Route {
    object ob;
    outlet *reject;
    long count;
    void **proxies;
    RouteItem *items;
    char pass;
};

ruvclass *s_route_class = nullptr;

void *route_new(symbol *name, long argc, atom *argv)
{
    auto *x = static_cast<Route *>(object_alloc(s_route_class));
    if (!x) return nullptr;
    atom zero;
    atom_setlong(&zero, 0);
    // Without arguments the object behaves as route 0: one match and two outlets.
    if (argc <= 0 || !argv) {
        argc = 1;
        argv = &zero;
    }
    // Both names create the same class, so the name typed by the user is what sets the mode.
    x->pass = name == gensym("routepass");
    x->count = argc;
    x->items = static_cast<RouteItem *>(sysmem_newptrclear(argc * static_cast<long>(sizeof(RouteItem))));
    x->proxies = static_cast<void **>(sysmem_newptrclear(argc * static_cast<long>(sizeof(void *))));
    // The arrays come cleared and count is already set, so route_free can deal with an object
    // given up here.
    if (!x->items || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    // Proxies and outlets are created from right to left. The reject outlet is therefore made
    // first, which puts it at the far right.
    for (long i = argc; i >= 1; --i) x->proxies[i - 1] = proxy_new(x, i, nullptr);
    x->reject = outlet_new(x, nullptr);
    for (long i = argc - 1; i >= 0; --i) {
        x->items[i].match = argv[i];
        x->items[i].out = outlet_new(x, nullptr);
    }
    return x;
}

void route_free(Route *x)
{
    // The proxies are objects and are freed one by one before the array that holds them. Null
    // entries are skipped.
    if (x->proxies)
        for (long i = 0; i < x->count; ++i)
            if (x->proxies[i]) object_free(x->proxies[i]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->items);
}

bool is_sym(const atom &a, symbol *s)
{
    return a.type == atomtype_sym && a.value.v_sym == s;
}

// The first atom of a list against one argument.
enum class Match { none, atom, wholelist };

Match route_matchatom(const atom &arg, const atom &first)
{
    switch (arg.type) {
        case atomtype_long:
            if (first.type == atomtype_long)
                return first.value.v_long == arg.value.v_long ? Match::atom : Match::none;
            // Ints and floats may match each other in a list, so 3 matches 3.0. The int is first
            // rounded to single precision: 16777217 becomes 16777216.0 and matches that float.
            if (first.type == atomtype_float)
                return first.value.v_float == static_cast<double>(static_cast<float>(arg.value.v_long))
                           ? Match::atom
                           : Match::none;
            return Match::none;
        case atomtype_float:
            if (first.type == atomtype_float)
                return first.value.v_float == arg.value.v_float ? Match::atom : Match::none;
            if (first.type == atomtype_long)
                return static_cast<double>(static_cast<float>(first.value.v_long)) == arg.value.v_float
                           ? Match::atom
                           : Match::none;
            return Match::none;
        case atomtype_sym:
            // The argument list accepts lists that start with a number. A first atom that is the
            // symbol list does not match here.
            if (arg.value.v_sym == gensym("list"))
                return first.type == atomtype_long || first.type == atomtype_float ? Match::wholelist
                                                                                   : Match::none;
            return first.type == atomtype_sym && first.value.v_sym == arg.value.v_sym ? Match::atom
                                                                                      : Match::none;
        default:
            return Match::none;
    }
}

// What a match sends: the atoms after the selector or first atom.
void send_rest(outlet *out, long argc, atom *argv)
{
    // Nothing left after the match is sent as a bang.
    if (argc <= 0) {
        outlet_bang(out);
        return;
    }
    // The first remaining atom decides the kind of message. From 5 10 with match 5, the rest goes
    // out as the int 10; from 5 10 20 as the list 10 20; from 5 foo 1 as the message foo with
    // argument 1. Other atom types send nothing.
    switch (argv[0].type) {
        case atomtype_long:
            if (argc == 1)
                outlet_int(out, argv[0].value.v_long);
            else
                outlet_list(out, gensym("list"), argc, argv);
            break;
        case atomtype_float:
            if (argc == 1)
                outlet_float(out, argv[0].value.v_float);
            else
                outlet_list(out, gensym("list"), argc, argv);
            break;
        case atomtype_sym:
            outlet_anything(out, argv[0].value.v_sym, argc - 1, argv + 1);
            break;
        default:
            break;
    }
}

long route_inlet(Route *x)
{
    return proxy_getinlet(&x->ob);
}

void set_match(Route *x, long k, const atom &a)
{
    // Inlet k belongs to item k - 1, as inlet 0 is the left one. Numbers out of range are ignored.
    if (k >= 1 && k <= x->count) x->items[k - 1].match = a;
}

// Sends a number atom (an int or a float) out of the outlet as its own type.
void send_number(outlet *out, const atom &a)
{
    if (a.type == atomtype_long)
        outlet_int(out, a.value.v_long);
    else
        outlet_float(out, a.value.v_float);
}

// Ints and floats alike: a right inlet takes the number as its match; the left one
// sends it out of every outlet matching the same number or the type's name (the
// number itself with pass or a name match, else a bang), else out of the reject outlet.
void route_number(Route *x, const atom &a, symbol *type_name)
{
    if (long k = route_inlet(x)) {
        set_match(x, k, a);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->count; ++i) {
        // The types must agree here, so the int 3 does not match the argument 3.0, although a list
        // starting with 3 would.
        const atom &m = x->items[i].match;
        const bool same = m.type == a.type && (a.type == atomtype_long ? m.value.v_long == a.value.v_long
                                                                       : m.value.v_float == a.value.v_float);
        // There is no break, so several items can fire, from the leftmost on. For route 5 int, the
        // input 5 sends a bang from the first outlet and 5 from the second; 7 leaves by the second
        // alone.
        if (same || is_sym(m, type_name)) {
            matched = true;
            if (x->pass || m.type == atomtype_sym)
                send_number(x->items[i].out, a);
            else
                outlet_bang(x->items[i].out);
        }
    }
    if (!matched) send_number(x->reject, a);
}

void route_int(Route *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    route_number(x, a, gensym("int"));
}

void route_float(Route *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    route_number(x, a, gensym("float"));
}

void route_list(Route *x, symbol *s, long argc, atom *argv)
{
    // An empty list is dropped and does not reach the reject outlet.
    if (argc <= 0 || !argv) return;
    if (long k = route_inlet(x)) {
        // A right inlet uses the first element and ignores the rest of the list.
        set_match(x, k, argv[0]);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->count; ++i) {
        Match m = route_matchatom(x->items[i].match, argv[0]);
        if (m == Match::none) continue;
        matched = true;
        outlet *out = x->items[i].out;
        // For the list 5 10 20, an argument 5 sends 10 20, while an argument list, or routepass,
        // sends all three elements.
        if (x->pass || m == Match::wholelist)
            outlet_list(out, s ? s : gensym("list"), argc, argv);
        else if (argc == 1)
            outlet_bang(out);
        else
            send_rest(out, argc - 1, argv + 1);
    }
    if (!matched) outlet_list(x->reject, s ? s : gensym("list"), argc, argv);
}

void route_anything(Route *x, symbol *s, long argc, atom *argv)
{
    if (long k = route_inlet(x)) {
        atom a;
        // In a right inlet the selector itself becomes the match and its arguments are ignored.
        atom_setsym(&a, s);
        set_match(x, k, a);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->count; ++i) {
        // Only symbol arguments can match here. For route foo, the message foo alone gives a bang,
        // foo 1 2 gives the list 1 2, and foo bar 3 gives the message bar 3.
        if (!is_sym(x->items[i].match, s)) continue;
        matched = true;
        if (x->pass)
            outlet_anything(x->items[i].out, s, argc, argv);
        else
            send_rest(x->items[i].out, argc, argv);
    }
    if (!matched) outlet_anything(x->reject, s, argc, argv);
}

void route_bang(Route *x)
{
    // A bang is handled as the symbol bang, so route bang matches it, and a bang in a right inlet
    // sets that match to bang.
    route_anything(x, bang_symbol(), 0, nullptr);
}

void route_helpname(Route *x, char *name)
{
    // The alias shares the class, so the pass flag is what tells the two names apart.
    if (name) std::strcpy(name, x->pass ? "routepass" : "route");
}

void route_assist(Route *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_OUTLET) {
        // Outlets 0 to count - 1 belong to the items and outlet count is the reject outlet. Inlets
        // are shifted by one, so inlet 1 describes item 0. The text shows the current match, not
        // the argument typed.
        if (index >= 0 && index < x->count)
            std::snprintf(text, ASSIST_BUFSIZE, "Outputs if Input Matches %s",
                          atom_string(&x->items[index].match));
        else if (index == x->count)
            std::strcpy(text, "Input if Input Doesn't Match");
    } else if (kind == ASSIST_INLET) {
        if (index == 0)
            std::strcpy(text, "Number or list to be Routed");
        else if (index >= 1 && index <= x->count)
            std::snprintf(text, ASSIST_BUFSIZE, "Change Selector for Match %s",
                          atom_string(&x->items[index - 1].match));
    }
}

}  // namespace

void route_initclass(void)
{
    if (!s_route_class) {
        ruvclass *c = class_new("route", as_method(route_new), as_method(route_free), sizeof(Route), nullptr,
                                atomtype_gimme, 0);
        class_addmethod(c, as_method(route_bang), "bang", 0);
        class_addmethod(c, as_method(route_int), "int", atomtype_long, 0);
        class_addmethod(c, as_method(route_float), "float", atomtype_float, 0);
        class_addmethod(c, as_method(route_list), "list", atomtype_gimme, 0);
        class_addmethod(c, as_method(route_anything), "anything", atomtype_gimme, 0);
        class_addmethod(c, as_method(route_helpname), "helpname", atomtype_cant, 0);
        class_addmethod(c, as_method(route_assist), "assist", atomtype_cant, 0);
        class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
        class_register(gensym("box"), c);
        // Must come before route_new can see the name routepass, which it compares to set pass.
        class_alias(c, gensym("routepass"));
        s_route_class = c;
    }
    messfilt_initclass();
}
