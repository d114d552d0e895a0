// The absolute-value object "abs": integer or float mode by the type of its first
// argument.
#include <cmath>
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

// Sends the absolute value of a number it gets. The first argument's type fixes the mode when the
// object is made, and with it the outlet's type. The int and float handlers both convert to that
// mode before sending, so either kind of input gives the same kind of output.
enum : char { MODE_INT = 1, MODE_FLOAT = 2 };

struct Abs {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    char mode;
    outlet *out;
};

ruvclass *s_abs_class = nullptr;

// Two's complement: the most negative integer stays as it is.
atom_long abs_long(atom_long n)
{
    // Subtracting as unsigned wraps; negating the most negative integer as signed would overflow,
    // which is undefined.
    return n < 0 ? static_cast<atom_long>(0 - static_cast<uint64_t>(n)) : n;
}

void *abs_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Abs *>(object_alloc(s_abs_class));
    if (!x) return nullptr;
    // Integer mode is also the default without arguments; argc is tested first so that an empty
    // argv is not read.
    x->mode = argc > 0 && atom_gettype(argv) == atomtype_float ? MODE_FLOAT : MODE_INT;
    x->out = outlet_new(x, x->mode == MODE_FLOAT ? "float" : "int");
    return x;
}

void abs_int(Abs *x, atom_long n)
{
    if (x->mode == MODE_FLOAT)
        outlet_float(x->out, std::fabs(static_cast<double>(n)));
    else
        outlet_int(x->out, abs_long(n));
}

void abs_float(Abs *x, double f)
{
    // -0.0 is not below zero, so it reaches 0.0 + f, which gives plain 0.0; a NaN goes out as it
    // came. In integer mode the fraction goes first: -3.7 becomes -3, then 3.
    if (x->mode == MODE_FLOAT)
        outlet_float(x->out, std::isnan(f) ? f : (f < 0 ? -f : 0.0 + f));
    else
        outlet_int(x->out, abs_long(truncate_long(f)));
}

void abs_assist(Abs *, void *, long kind, long index, char *text)
{
    if (!text || index != 0) return;
    if (kind == ASSIST_INLET) std::strcpy(text, " Input for Absolute Value");
    if (kind == ASSIST_OUTLET) std::strcpy(text, " Absolute Value of Input");
}

}  // namespace

void abs_initclass(void)
{
    if (s_abs_class) return;
    ruvclass *c = class_new("abs", as_method(abs_new), nullptr, sizeof(Abs), nullptr, atomtype_gimme, 0);
    class_addmethod(c, as_method(abs_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(abs_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(abs_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(Abs, obex));
    class_register(gensym("box"), c);
    s_abs_class = c;
}
