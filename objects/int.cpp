// The integer holder "int" ("i"): stores an integer, sends it on a bang, sets it
// silently from its right inlet, and passes it to a named receiver with "send".
#include <cstring>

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

// Holds one integer per object. int_int stores and then sends, and int_float feeds it after
// truncation; int_in1 only stores and serves both the right inlet and "set". int_send skips the
// outlet and calls the target's own "int" method. int_initclass has to run before int_new, which
// allocates from the class it registers.
struct IntHolder {
    object ob;
    atom_long value;
    outlet *out;
};

ruvclass *s_int_class = nullptr;

void *int_new(atom_long n)
{
    auto *x = static_cast<IntHolder *>(object_alloc(s_int_class));
    if (!x) return nullptr;
    x->value = n;
    // Integers arriving at the right inlet come in as "in1", the name int_initclass binds to the
    // handler that stores without output.
    intin(x, 1);
    x->out = outlet_new(x, "int");
    return x;
}

void int_bang(IntHolder *x)
{
    outlet_int(x->out, x->value);
}

void int_int(IntHolder *x, atom_long n)
{
    x->value = n;
    outlet_int(x->out, n);
}

// Fractions are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2. NaN stores and sends 0.
void int_float(IntHolder *x, double f)
{
    int_int(x, truncate_long(f));
}

void int_in1(IntHolder *x, atom_long n)
{
    x->value = n;
}

void int_send(IntHolder *x, symbol *, long argc, atom *argv)
{
    object *target = send_target(&x->ob, argc, argv);
    if (!target) return;
    // Only an integer replaces the value; after "send foo 3.5" the old one is sent. The store
    // comes before the check of the target, so it holds even when that check ends the call.
    if (argc > 1 && atom_gettype(argv + 1) == atomtype_long) x->value = atom_getlong(argv + 1);
    if (object_isnogood(target)) return;
    // A target without an "int" method is passed over without an error.
    if (method m = zgetfn(target, gensym("int")))
        reinterpret_cast<void (*)(object *, atom_long)>(m)(target, x->value);
}

void int_assist(IntHolder *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " bang Outputs Value, int Sets and Outputs Value");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Set Value Without Output");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Value");
}

}  // namespace

void int_initclass(void)
{
    if (s_int_class) return;
    ruvclass *c =
        class_new("int", as_method(int_new), nullptr, sizeof(IntHolder), nullptr, atomtype_deflong, 0);
    class_addmethod(c, as_method(int_bang), "bang", 0);
    class_addmethod(c, as_method(int_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(int_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(int_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(int_in1), "set", atomtype_long, 0);
    class_addmethod(c, as_method(int_send), "send", atomtype_gimme, 0);
    class_addmethod(c, as_method(int_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("i"));
    s_int_class = c;
}
