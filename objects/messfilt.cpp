// The selector filter "messfilt": routes a message by its selector alone to the
// outlet of every argument naming it (at most ten), else out of the rightmost outlet.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

// Creation turns the arguments into a table of selector and outlet pairs, and the message handlers
// scan that table from its last entry to its first. The handlers for bang, int, float and list go
// through route_by with a fixed selector and pass their value on whole. messfilt_anything has its
// own loop, because a match there drops the selector and sends only what followed it.
// messfilt_initclass has to run before an object can be made, since messfilt_new allocates from
// the class it stores.
void messfilt_initclass(void);

namespace {

using namespace ruv::internals;

constexpr short kMost = 10;

struct Entry {
    outlet *out;
    symbol *sel;  // null for an argument that is not a symbol: its outlet never fires
};

// Only the first count entries are filled in and read; the rest of the array stays unused.
struct Messfilt {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    short count;
    outlet *reject;
    Entry entries[kMost];
};

ruvclass *s_messfilt_class = nullptr;

void *messfilt_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Messfilt *>(object_alloc(s_messfilt_class));
    if (!x) return nullptr;
    // A negative argc counts as 0 and a large one is cut to kMost, so 12 arguments give 10 entries
    // and the last two are ignored. The cut also keeps the loop below inside entries.
    x->count = static_cast<short>(argc < 0 ? 0 : (argc > kMost ? kMost : argc));
    // Outlets are created from right to left: reject first, then the last argument's. Entry 0
    // therefore ends up leftmost, and messfilt_assist can use an outlet index as an entry index.
    x->reject = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; --i) {
        x->entries[i].sel = atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i) : nullptr;
        x->entries[i].out = outlet_new(x, nullptr);
    }
    return x;
}

// Every entry naming the selector fires, from the last argument back to the first.
template <typename Send>
void route_by(Messfilt *x, symbol *s, Send send, outlet *reject_then)
{
    bool matched = false;
    for (long i = x->count - 1; i >= 0; --i)
        if (x->entries[i].sel == s) {
            matched = true;
            send(x->entries[i].out);
        }
    // Several entries may hold the same selector, so only a full scan can tell that nothing
    // matched.
    if (!matched) send(reject_then);
}

void messfilt_bang(Messfilt *x)
{
    route_by(
        x, bang_symbol(), [](outlet *o) { outlet_bang(o); }, x->reject);
}

void messfilt_int(Messfilt *x, atom_long n)
{
    // The choice rests on the word "int" among the arguments; the number itself plays no part in
    // it.
    route_by(
        x, gensym("int"), [n](outlet *o) { outlet_int(o, n); }, x->reject);
}

void messfilt_float(Messfilt *x, double f)
{
    route_by(
        x, gensym("float"), [f](outlet *o) { outlet_float(o, f); }, x->reject);
}

void messfilt_list(Messfilt *x, symbol *s, long argc, atom *argv)
{
    // Matching uses "list" whatever s holds; sel only decides which selector is sent on.
    symbol *sel = s ? s : gensym("list");
    route_by(
        x, gensym("list"), [&](outlet *o) { outlet_list(o, sel, argc, argv); }, x->reject);
}

// Makes a message of its own from what followed a matched selector: "foo" alone gives a bang, "foo
// 5" the int 5, "foo 5 6" a list, and "foo bar 1" the message bar with the argument 1.
void send_arguments(outlet *out, long argc, atom *argv)
{
    if (argc <= 0 || !argv) {
        outlet_bang(out);
        return;
    }
    switch (atom_gettype(argv)) {
        case atomtype_long:
            if (argc == 1)
                outlet_int(out, atom_getlong(argv));
            else
                outlet_list(out, gensym("list"), argc, argv);
            break;
        case atomtype_float:
            if (argc == 1)
                outlet_float(out, atom_getfloat(argv));
            else
                outlet_list(out, gensym("list"), argc, argv);
            break;
        case atomtype_sym:
            outlet_anything(out, atom_getsym(argv), argc - 1, argv + 1);
            break;
        default:
            break;
    }
}

void messfilt_anything(Messfilt *x, symbol *s, long argc, atom *argv)
{
    bool matched = false;
    for (long i = x->count - 1; i >= 0; --i)
        if (x->entries[i].sel == s) {
            matched = true;
            send_arguments(x->entries[i].out, argc, argv);
        }
    if (!matched) outlet_anything(x->reject, s, argc, argv);
}

void messfilt_assist(Messfilt *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, "Input Message if Message Doesn't Match");
    else if (kind == ASSIST_OUTLET && index == x->count)
        std::strcpy(text, "Message to be Routed");
    else if (kind == ASSIST_OUTLET && index >= 0 && index < x->count) {
        if (symbol *s = x->entries[index].sel)
            std::snprintf(text, ASSIST_BUFSIZE, "Message Arguments if Message is %s", s->name);
        else
            std::strcpy(text, "Never Used (Argument is Not a Message Name)");
    }
}

}  // namespace

void messfilt_initclass(void)
{
    // A second call returns here, so the class is registered once.
    if (s_messfilt_class) return;
    ruvclass *c =
        class_new("messfilt", as_method(messfilt_new), nullptr, sizeof(Messfilt), nullptr, atomtype_gimme, 0);
    class_addmethod(c, as_method(messfilt_bang), "bang", 0);
    class_addmethod(c, as_method(messfilt_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(messfilt_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(messfilt_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(messfilt_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(messfilt_assist), "assist", atomtype_cant, 0);
    // offsetof keeps this right if fields of Messfilt are moved.
    class_obexoffset_set(c, offsetof(Messfilt, obex));
    class_register(gensym("box"), c);
    s_messfilt_class = c;
}
