// The switch object "switch": passes what reaches the right inlet chosen in its left
// inlet to its one outlet. The open inlet forwards to the outlet itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// Switching works by retargeting inlets, so no method here handles the data that passes through.
// switch_new makes the inputs closed, then the outlet, and lets switch_int open the initial one.
// Later ints go through switch_int too, which keeps the state and the open inlet in step.
// switch_initclass has to run first, because switch_new allocates from the class it stores.
constexpr long kMaxInlets = 100;

struct Switch {
    object ob;
    inlet **inlets;
    // 0 when closed, otherwise the 1-based number of the open input, which is inlets[state - 1].
    long state;
    int32_t count;
    outlet *out;
};

ruvclass *s_switch_class = nullptr;

void switch_int(Switch *x, atom_long m)
{
    // The sign is dropped: with 4 inputs, -3 opens input 3 and 9 is cut to 4. INT64_MIN cannot be
    // negated, so it becomes INT64_MAX first.
    atom_long v = m < 0 ? (m == INT64_MIN ? INT64_MAX : -m) : m;
    if (v > x->count) v = x->count;
    if (v == x->state) return;
    // The old input closes before the new one opens, so two are not joined to the outlet at once.
    if (x->state > 0) inlet_to(x->inlets[x->state - 1], nullptr);
    if (v > 0) inlet_to(x->inlets[v - 1], x->out);
    x->state = static_cast<long>(v);
}

void *switch_new(atom_long n, atom_long initial)
{
    auto *x = static_cast<Switch *>(object_alloc(s_switch_class));
    if (!x) return nullptr;
    // Kept within 2 to 100: 0 gives 2 inputs, 250 gives 100.
    x->count = static_cast<int32_t>(n < 3 ? 2 : (n > kMaxInlets ? kMaxInlets : n));
    x->inlets = static_cast<inlet **>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(inlet *))));
    if (!x->inlets) {
        object_free(x);
        return nullptr;
    }
    for (long i = x->count - 1; i >= 0; --i) {
        x->inlets[i] = inlet_new(x, nullptr);
        if (x->inlets[i]) inlet_to(x->inlets[i], nullptr);
    }
    x->out = outlet_new(x, nullptr);
    // Needs the outlet made above. A negative argument means closed here, whereas a negative int
    // message selects by its size.
    switch_int(x, initial < 0 ? 0 : (initial > x->count ? x->count : initial));
    return x;
}

// The outlet goes before the inlets: no inlet may point at it by then.
void switch_free(Switch *x)
{
    // The array is null when its allocation failed in switch_new.
    if (x->inlets)
        for (long i = 0; i < x->count; ++i)
            if (x->inlets[i]) inlet_to(x->inlets[i], nullptr);
    sysmem_freeptr(x->inlets);
}

void switch_bang(Switch *x)
{
    outlet_int(x->out, x->state);
}

void switch_inletinfo(Switch *, void *, long index, char *flag)
{
    // Marks the control inlet as cold, since a number there sends nothing out.
    if (flag && index == 0) *flag = 1;
}

// Inlet indexes from 1 up equal input numbers, so they compare directly with the state.
void switch_assist(Switch *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, "Output if Open Input Receives Anything");
    else if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, "0 Turns switch Off, Non-zero Selects Input");
    else if (kind == ASSIST_INLET && index > 0 && index <= x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "Switch Input %ld (Currently %s)", index,
                      x->state == index ? "Open" : "Closed");
}

}  // namespace

void switch_initclass(void)
{
    if (s_switch_class) return;
    ruvclass *c = class_new("switch", as_method(switch_new), as_method(switch_free), sizeof(Switch), nullptr,
                            atomtype_deflong, atomtype_deflong, 0);
    class_addmethod(c, as_method(switch_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(stdfloat), "float", atomtype_float, 0);
    class_addmethod(c, as_method(switch_bang), "bang", 0);
    class_addmethod(c, as_method(switch_inletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(switch_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_switch_class = c;
}
