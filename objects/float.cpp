// The float holder ("float", "f"): stores a float, sends it on a bang, sets it
// silently from its right inlet, and passes it to a named receiver with "send". Made
// through the legacy creator; its class is defined on first use.
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Keeps one double per object; the handlers work on it and on the single outlet. float_new
// allocates through box_obj_new, giving it the class pointer and float_setup, whose c_addmess
// calls tie each message name to its handler. The int and float handlers store before they send,
// so a bang that comes back during the output already finds the new value.
struct FloatHolder {
    object ob;
    double value;
    outlet *out;
};

messlist *s_float_class = nullptr;

void float_bang(FloatHolder *x)
{
    outlet_float(x->out, x->value);
}

// Widening to double is exact up to 2^53 in magnitude; beyond that it may round, so
// 9007199254740993 is stored and sent as 9007199254740992.
void float_int(FloatHolder *x, atom_long n)
{
    x->value = static_cast<double>(n);
    outlet_float(x->out, x->value);
}

void float_float(FloatHolder *x, double f)
{
    x->value = f;
    outlet_float(x->out, f);
}

void float_in1(FloatHolder *x, double f)
{
    x->value = f;
}

void float_send(FloatHolder *x, symbol *, long argc, atom *argv)
{
    object *target = send_target(&x->ob, argc, argv);
    if (!target) return;
    // Runs only once the name has resolved, so with nothing bound to "foo", "send foo 3" leaves
    // the stored value alone. A second argument that is neither integer nor float is ignored and
    // the old value is sent.
    if (argc > 1) {
        if (atom_gettype(argv + 1) == atomtype_long)
            x->value = static_cast<double>(atom_getlong(argv + 1));
        else if (atom_gettype(argv + 1) == atomtype_float)
            x->value = atom_getfloat(argv + 1);
    }
    atom a;
    atom_setfloat(&a, x->value);
    typedmess(target, gensym("float"), 1, &a);
}

void float_assist(FloatHolder *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " bang Outputs Value, int Sets and Outputs Value");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Set Value Without Output");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Value");
}

void float_setup()
{
    c_new(gensym("float"), nullptr, sizeof(FloatHolder), 0, 0);
    c_addmess(as_method(float_bang), gensym("bang"), 0);
    c_addmess(as_method(float_int), gensym("int"), atomtype_long, 0);
    c_addmess(as_method(float_float), gensym("float"), atomtype_float, 0);
    c_addmess(as_method(float_in1), gensym("in1"), atomtype_float, 0);
    c_addmess(as_method(float_in1), gensym("set"), atomtype_float, 0);
    c_addmess(as_method(float_send), gensym("send"), atomtype_gimme, 0);
    c_addmess(as_method(float_assist), gensym("assist"), atomtype_cant, 0);
    c_addmess(as_method(stdinletinfo), gensym("inletinfo"), atomtype_cant, 0);
}

}  // namespace

void *float_new(double f)
{
    auto *x = static_cast<FloatHolder *>(box_obj_new(&s_float_class, as_method(float_setup)));
    if (!x) return nullptr;
    x->value = f;
    // The right inlet renames "float" to "in1", which float_setup binds to the handler that stores
    // without output; the two names must stay the same.
    inlet4(x, x, "float", "in1");
    x->out = outlet_new(x, "float");
    return x;
}
