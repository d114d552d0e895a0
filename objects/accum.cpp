// The accumulator "accum": a running value that the middle inlet adds to and the
// right inlet multiplies, sent on request; the integer form rounds what it sends
// but keeps the fraction it holds.
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

struct Accum {
    object ob;
    outlet *out;
    inlet *adder;
    inlet *multiplier;
    // A double in the integer form too, so integers beyond 2^53 may lose their last digits.
    double value;
    // Fixed by the first argument's type; it picks the outlet's type and the middle inlet's
    // message.
    char isfloat;
};

ruvclass *s_accum_class = nullptr;

// Halves round away from zero.
atom_long rounded(double v)
{
    // Moves half a unit away from zero, then truncates: 2.5 goes through 3.0 to 3, and -2.5
    // through -3.0 to -3.
    return truncate_long(v >= 0 ? v + 0.5 : v - 0.5);
}

void *accum_new(symbol *, long argc, atom *argv)
{
    // No argument counts as an integer, giving the integer form with a value of 0. The check comes
    // before the allocation, so a bad argument leaves nothing to free.
    long type = argc > 0 ? atom_gettype(argv) : static_cast<long>(atomtype_long);
    if (type != atomtype_long && type != atomtype_float) {
        error("accum: bad input arg");
        return nullptr;
    }
    auto *x = static_cast<Accum *>(object_alloc(s_accum_class));
    if (!x) return nullptr;
    x->isfloat = type == atomtype_float;
    x->value = argc > 0 ? atom_getfloat(argv) : 0.0;
    // Inlets are made from right to left: the multiplier first, then the adder beside the left
    // inlet.
    x->multiplier = inlet4(x, x, "float", "in2");
    x->adder = x->isfloat ? inlet4(x, x, "float", "ft1") : inlet4(x, x, "int", "in1");
    x->out = outlet_new(x, x->isfloat ? "float" : "int");
    return x;
}

void accum_bang(Accum *x)
{
    if (x->isfloat)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, rounded(x->value));
}

void accum_int(Accum *x, atom_long n)
{
    x->value = static_cast<double>(n);
    accum_bang(x);
}

void accum_float(Accum *x, double f)
{
    // The integer form keeps the fraction here: 2.7 is sent as 3 but held as 2.7.
    x->value = f;
    accum_bang(x);
}

// Replaces the value without sending it; an empty message resets it to 0. Unlike accum_float, the
// integer form reads the argument as an integer, so no fraction gets in.
void accum_set(Accum *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) {
        x->value = 0;
        return;
    }
    x->value = x->isfloat ? atom_getfloat(argv) : static_cast<double>(atom_getlong(argv));
}

void accum_in1(Accum *x, atom_long n)
{
    x->value += static_cast<double>(n);
}

void accum_ft1(Accum *x, double f)
{
    x->value += f;
}

void accum_in2(Accum *x, double f)
{
    x->value *= f;
}

void accum_assist(Accum *, void *, long kind, long index, char *text)
{
    if (!text) return;
    static const char *const kInlets[] = {" int Sets and Outputs Value, bang Outputs Value",
                                          " Add Input to Current Value",
                                          " Multiplies Current Value by Input"};
    // The bounds test keeps the index inside kInlets, which has one text per inlet.
    if (kind == ASSIST_INLET && index >= 0 && index < 3) std::strcpy(text, kInlets[index]);
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " Accumulator Output");
}

}  // namespace

void accum_initclass(void)
{
    if (s_accum_class) return;
    ruvclass *c =
        class_new("accum", as_method(accum_new), nullptr, sizeof(Accum), nullptr, atomtype_gimme, 0);
    class_addmethod(c, as_method(accum_bang), "bang", 0);
    class_addmethod(c, as_method(accum_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(accum_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(accum_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(accum_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(accum_ft1), "ft1", atomtype_float, 0);
    class_addmethod(c, as_method(accum_in2), "in2", atomtype_float, 0);
    class_addmethod(c, as_method(accum_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_accum_class = c;
}
