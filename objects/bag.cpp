// The number bag "bag": an unordered collection of integers that numbers join or
// leave by the flag of its right inlet; dumped newest first, cut oldest first.
#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Keeps integers in a deque that bag_int edits: the flag last stored by bag_in1 decides whether a
// number is added at the front or taken out. The order of arrival therefore lives in the deque:
// after adding 1, 2 and 3, a bang sends 3, 2, 1 and a cut sends 1. Numbers leave through the
// outlet, or straight to a named object's int method through bag_send.
struct Bag {
    object ob;
    // Nonzero: incoming numbers are added; zero: they are removed.
    atom_long addflag;
    std::deque<atom_long> *items;  // front: the most recently added
    // Nonzero when the same number may be held more than once.
    short duplicates;
    outlet *out;
};

ruvclass *s_bag_class = nullptr;

void *bag_new(symbol *arg)
{
    auto *x = static_cast<Bag *>(object_alloc(s_bag_class));
    if (!x) return nullptr;
    x->items = new (std::nothrow) std::deque<atom_long>;
    if (!x->items) {
        // items is null here; bag_free can cope with that, as deleting a null pointer does
        // nothing.
        object_free(x);
        return nullptr;
    }
    // Any argument that is not the empty symbol allows duplicates, whatever its text.
    x->duplicates = arg && arg != empty_symbol();
    intin(x, 1);
    x->out = outlet_new(x, "int");
    return x;
}

void bag_free(Bag *x)
{
    delete x->items;
}

void bag_int(Bag *x, atom_long n)
{
    auto &items = *x->items;
    if (x->addflag) {
        // Without duplicates a number already held keeps its place; it does not become the newest.
        if (!x->duplicates && std::find(items.begin(), items.end(), n) != items.end()) return;
        items.push_front(n);
    } else if (auto it = std::find(items.begin(), items.end(), n); it != items.end()) {
        // One copy goes, the most recently added, since the search starts at the front: 5, 7, 5
        // becomes 7, 5. A number not held is ignored.
        items.erase(it);
    }
}

void bag_float(Bag *x, double f)
{
    // The fraction is dropped before the lookup, so 3.7 adds or removes 3.
    bag_int(x, truncate_long(f));
}

void bag_in1(Bag *x, atom_long n)
{
    x->addflag = n;
}

// Sends from a copy: what the numbers cause downstream may change the bag.
void bag_bang(Bag *x)
{
    std::deque<atom_long> copy = *x->items;
    for (atom_long n : copy) outlet_int(x->out, n);
}

void bag_cut(Bag *x)
{
    if (x->items->empty()) return;
    atom_long n = x->items->back();
    // Removed before it is sent, so a message that comes back from downstream already finds the
    // bag without it.
    x->items->pop_back();
    outlet_int(x->out, n);
}

void bag_length(Bag *x)
{
    outlet_int(x->out, static_cast<atom_long>(x->items->size()));
}

void bag_clear(Bag *x)
{
    x->items->clear();
}

void bag_send(Bag *x, symbol *, long argc, atom *argv)
{
    object *target = send_target(&x->ob, argc, argv);
    if (!target || object_isnogood(target)) return;
    // The target's int method is called directly, so it must take an object and one atom_long.
    auto fn = reinterpret_cast<void (*)(object *, atom_long)>(zgetfn(target, gensym("int")));
    if (!fn) return;
    // A second argument never dumps the numbers: the symbol length sends their count, and anything
    // else sends nothing.
    if (argc > 1) {
        if (atom_gettype(argv + 1) == atomtype_sym && atom_getsym(argv + 1) == gensym("length"))
            fn(target, static_cast<atom_long>(x->items->size()));
        return;
    }
    // As in bag_bang, a copy is walked because the target may change the bag while it is called.
    std::deque<atom_long> copy = *x->items;
    for (atom_long n : copy) fn(target, n);
}

void bag_assist(Bag *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0) std::strcpy(text, " list Adds Items, bang Dumps Items");
    if (kind == ASSIST_INLET && index == 1) std::strcpy(text, " Item Value in List");
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " Output for Items When bang is Received");
}

}  // namespace

void bag_initclass(void)
{
    if (s_bag_class) return;
    ruvclass *c =
        class_new("bag", as_method(bag_new), as_method(bag_free), sizeof(Bag), nullptr, atomtype_defsym, 0);
    class_addmethod(c, as_method(bag_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(bag_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(bag_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(bag_bang), "bang", 0);
    class_addmethod(c, as_method(bag_cut), "cut", 0);
    class_addmethod(c, as_method(bag_length), "length", 0);
    class_addmethod(c, as_method(bag_clear), "clear", 0);
    class_addmethod(c, as_method(bag_send), "send", atomtype_gimme, 0);
    class_addmethod(c, as_method(bag_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_bag_class = c;
}
