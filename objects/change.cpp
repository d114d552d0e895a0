// The change object: passes a number on only when it differs from the one before, and
// reports transitions between zero and non-zero on its two right outlets.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

enum : char { MODE_PLAIN = 0, MODE_FALLS = 1, MODE_RISES = 2 };

// change_step writes value and state together, so state tells whether the stored number was
// non-zero. isfloat is settled at creation by the type of the first argument and decides what
// change_float compares.
struct Change {
    object ob;
    char mode;
    char state;
    char isfloat;
    atom value;
    outlet *tozero;    // right
    outlet *fromzero;  // middle
    outlet *out;       // left
    void *obex;
};

ruvclass *s_change_class = nullptr;

char mode_of(symbol *s)
{
    if (!s) return MODE_PLAIN;
    if (std::strcmp(s->name, "-") == 0) return MODE_FALLS;
    if (std::strcmp(s->name, "+") == 0) return MODE_RISES;
    return MODE_PLAIN;
}

bool is_number(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

bool nonzero(const atom &a)
{
    return a.type == atomtype_float ? a.value.v_float != 0.0 : a.value.v_long != 0;
}

double as_double(const atom &a)
{
    return a.type == atomtype_float ? a.value.v_float : static_cast<double>(a.value.v_long);
}

// 1 when a is greater than b, -1 when smaller, 0 when equal (NaN compares equal to
// nothing, so it counts as a change each time).
int compare(const atom &a, const atom &b)
{
    // Two integers are compared as integers, since a double has 53 significant bits:
    // 9007199254740993 and 9007199254740992 would look equal after conversion.
    if (a.type == atomtype_long && b.type == atomtype_long)
        return a.value.v_long > b.value.v_long ? 1 : (a.value.v_long < b.value.v_long ? -1 : 0);
    double x = as_double(a), y = as_double(b);
    if (x > y) return 1;
    if (x < y) return -1;
    // The 1 is reached by NaN, which therefore passes as a rise in rises mode and sends nothing
    // from the left outlet in falls mode.
    return x == y ? 0 : 1;
}

void change_step(Change *x, const atom &next, bool output)
{
    int direction = compare(next, x->value);
    if (direction == 0) return;
    const char was = x->state;
    // The number is stored before any outlet is used, so a receiver that sends the same number
    // straight back stops at the equality test.
    x->value = next;
    x->state = nonzero(next) ? 1 : 0;
    if (!output) return;
    // Transitions leave before the left outlet: 5 followed by 0 in plain mode gives 1 from tozero,
    // then 0 from out, while 5 followed by 7 gives just the 7.
    if (was && !x->state) outlet_int(x->tozero, 1);
    if (!was && x->state) outlet_int(x->fromzero, 1);
    if (x->mode == MODE_RISES) {
        // The stored value moves even when nothing is sent: after 3, 5, 4, 5 both fives are rises
        // and the 4 is silent.
        if (direction > 0) outlet_int(x->out, 1);
    } else if (x->mode == MODE_FALLS) {
        if (direction < 0) outlet_int(x->out, -1);
    } else if (next.type == atomtype_float) {
        outlet_float(x->out, next.value.v_float);
    } else {
        outlet_int(x->out, next.value.v_long);
    }
}

void *change_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Change *>(object_alloc(s_change_class));
    if (!x) return nullptr;
    // Without a numeric argument the object starts at integer 0, so a first incoming 0 counts as a
    // repeat.
    atom_setlong(&x->value, 0);
    long i = 0;
    if (argc > 0 && argv && is_number(argv[0])) {
        x->value = argv[0];
        x->isfloat = argv[0].type == atomtype_float;
        x->state = nonzero(argv[0]) ? 1 : 0;
        i = 1;
    }
    // i is 1 when a number came first, so the mode word may stand first or second, as in "+" or "5
    // +".
    if (i < argc && argv && argv[i].type == atomtype_sym) x->mode = mode_of(argv[i].value.v_sym);
    x->tozero = outlet_new(x, "int");
    x->fromzero = outlet_new(x, "int");
    x->out = outlet_new(x, nullptr);
    return x;
}

void change_int(Change *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    change_step(x, a, true);
}

void change_float(Change *x, double f)
{
    atom a;
    // Without a float argument the number becomes an integer before the comparison, so a change in
    // the fraction alone can go unnoticed.
    if (x->isfloat)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, truncate_long(f));
    change_step(x, a, true);
}

void change_set(Change *x, symbol *, long argc, atom *argv)
{
    // The atom keeps its own type whatever isfloat says; compare copes with mixed types.
    if (argc > 0 && argv && is_number(argv[0])) change_step(x, argv[0], false);
}

void change_mode(Change *x, symbol *s)
{
    x->mode = mode_of(s);
}

void change_assist(Change *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET)
        std::strcpy(text, " Repeated to Output if Number Changes");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Number if it Changes");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, " 1 for Logical Transition from 0 to Non-Zero");
    else if (kind == ASSIST_OUTLET && index == 2)
        std::strcpy(text, " 1 for Logical Transition from Non-Zero to 0");
}

}  // namespace

void change_initclass(void)
{
    if (s_change_class) return;
    ruvclass *c = class_new("change", as_method(change_new), nullptr, static_cast<long>(sizeof(Change)),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Change, obex));
    class_addmethod(c, as_method(change_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(change_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(change_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(change_mode), "mode", atomtype_defsym, 0);
    class_addmethod(c, as_method(change_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // Set last, because change_new allocates from this pointer and the guard above takes it as
    // proof of registration.
    s_change_class = c;
}
