// The active object: 1 when its patcher's window becomes the active one, 0 when it
// stops being it. The patcher view tells it.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Turns the flag it receives as an int message into exactly 1 or 0 on its one outlet; it keeps no
// state of its own between messages.
struct Active {
    object ob;
    outlet *out;
    void *obex;
};

// Set at the end of active_initclass; active_new allocates from it, so the class must be
// initialised before an object is made.
ruvclass *s_active_class = nullptr;

void *active_new()
{
    auto *x = static_cast<Active *>(object_alloc(s_active_class));
    if (!x) return nullptr;
    x->out = outlet_new(x, "int");
    return x;
}

void active_int(Active *x, atom_long flag)
{
    // Any nonzero flag counts as active, so -3 also sends 1.
    outlet_int(x->out, flag ? 1 : 0);
}

void active_assist(Active *, void *, long, long, char *text)
{
    // Inlet and outlet share this text, so kind and index are not looked at.
    if (text) std::strcpy(text, " 1 When Window Active, O When Window Inactive");
}

}  // namespace

void active_initclass(void)
{
    if (s_active_class) return;
    ruvclass *c =
        class_new("active", as_method(active_new), nullptr, static_cast<long>(sizeof(Active)), nullptr, 0);
    // The class pointer stays null on this path, so a later call tries again.
    if (!c) return;
    class_obexoffset_set(c, offsetof(Active, obex));
    class_addmethod(c, as_method(active_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(active_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_active_class = c;
}
