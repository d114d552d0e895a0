// The gate object "gate": passes what reaches its right inlet to the outlet chosen
// in its left inlet, or to none. Its right inlet forwards to the open outlet itself,
// so a gated message is delivered within the same call.
#include <cstdio>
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
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// Routes by aiming an inlet, not by handling the data: the right inlet is pointed at one outlet or
// at nothing, and what arrives there needs no method of this class. gate_int makes the choice and
// keeps the inlet's target and the state field in step; gate_new opens the gate through it, while
// gate_bang and gate_assist only read the state.
constexpr long kMaxOutlets = 100;

struct Gate {
    object ob;
    outlet **outlets;
    inlet *data;
    int32_t count;
    // 0 when closed, otherwise the number of the open outlet counted from 1, one more than its
    // index in the outlets array.
    long state;
};

ruvclass *s_gate_class = nullptr;

void gate_int(Gate *x, atom_long m)
{
    if (m == 0) {
        inlet_to(x->data, nullptr);
        x->state = 0;
        return;
    }
    // Numbers outside the range are pulled in, not refused: with 4 outlets, 9 opens outlet 4 and
    // -3 opens outlet 1. The index below therefore stays within the array.
    if (m > x->count) m = x->count;
    if (m < 0) m = 1;
    inlet_to(x->data, x->outlets[m - 1]);
    x->state = static_cast<long>(m);
}

void *gate_new(atom_long n, atom_long initial)
{
    auto *x = static_cast<Gate *>(object_alloc(s_gate_class));
    if (!x) return nullptr;
    // Anything below 2 gives one outlet and 250 gives 100, so outlets[0] exists in every finished
    // gate.
    x->count = static_cast<int32_t>(n < 2 ? 1 : (n > kMaxOutlets ? kMaxOutlets : n));
    x->outlets = static_cast<outlet **>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(outlet *))));
    if (!x->outlets) {
        object_free(x);
        return nullptr;
    }
    // Made from the highest index down, since the outlet made last is the leftmost; outlets[0] is
    // then the one users count as 1.
    for (long i = x->count - 1; i >= 0; --i) x->outlets[i] = outlet_new(x, nullptr);
    x->data = inlet_new(x, nullptr);
    if (x->data) inlet_to(x->data, nullptr);
    // A negative initial value starts the gate closed, unlike a negative number sent later, which
    // opens outlet 1.
    gate_int(x, initial < 0 ? 0 : (initial > x->count ? x->count : initial));
    return x;
}

// The outlets go before the inlets: the data inlet must not point at one by then.
void gate_free(Gate *x)
{
    if (x->data) inlet_to(x->data, nullptr);
    sysmem_freeptr(x->outlets);
}

// The state leaves by the leftmost outlet whichever one is open; a closed gate sends 0.
void gate_bang(Gate *x)
{
    outlet_int(x->outlets[0], x->state);
}

void gate_hello(Gate *x)
{
    object_post(&x->ob, "hello");
}

void gate_inletinfo(Gate *, void *, long index, char *flag)
{
    if (flag && index == 0) *flag = 1;
}

void gate_assist(Gate *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_OUTLET && index >= 0 && index < x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "Gate Output %ld (Currently %s)", index + 1,
                      x->state == index + 1 ? "Open" : "Closed");
    else if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " 0 Closes gate, Non-zero Opens Gate Outlet");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Incoming Gated Messages");
}

}  // namespace

void gate_initclass(void)
{
    if (s_gate_class) return;
    ruvclass *c = class_new("gate", as_method(gate_new), as_method(gate_free), sizeof(Gate), nullptr,
                            atomtype_deflong, atomtype_deflong, 0);
    class_addmethod(c, as_method(gate_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(stdfloat), "float", atomtype_float, 0);
    class_addmethod(c, as_method(gate_bang), "bang", 0);
    class_addmethod(c, as_method(gate_hello), "hello", 0);
    class_addmethod(c, as_method(gate_inletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(gate_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_gate_class = c;
}
