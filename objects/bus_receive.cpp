// The receive object ("r"): outputs every message sent to its name. Made with a name
// it is served by its own scheduler; made without one it waits for "set" and is then
// served at once on the sender's thread.
#include <cstddef>
#include <cstdio>

#include "objects/bus_internal.h"
#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

struct Receive {
    object ob;
    through *bus;      // null while the receive has no name
    scheduler *sched;  // recorded only when made with a name
    char unnamed;
    outlet *out;
    void *obex;
};

ruvclass *s_receive_class = nullptr;

void *receive_new(symbol *name)
{
    auto *x = static_cast<Receive *>(object_alloc(s_receive_class));
    if (!x) return nullptr;
    if (!name || name == empty_symbol()) {
        x->unnamed = 1;
        inlet_new(x, nullptr);
        x->out = outlet_new(x, nullptr);
        return x;
    }
    x->bus = through_new(name);
    if (!x->bus) {
        object_free(x);
        return nullptr;
    }
    x->sched = scheduler_fromobject(x);
    x->out = outlet_new(x, nullptr);
    through_add(x->bus, x->sched, x->out);
    return x;
}

void disconnect(Receive *x)
{
    if (!x->bus) return;
    through_rm(x->bus, x->sched, x->out);
    through_detach(x->bus);
    x->bus = nullptr;
}

void receive_free(Receive *x)
{
    disconnect(x);
}

// Connecting runs on the main thread.
void receive_doset(Receive *x, symbol *name, long, atom *)
{
    if (!name) name = empty_symbol();
    if (x->bus && through_getname(x->bus) == name) return;
    if (name == empty_symbol()) {
        disconnect(x);
        return;
    }
    through *bus = through_new(name);
    if (!bus) return;
    disconnect(x);
    x->bus = bus;
    through_add(bus, x->sched, x->out);
}

void receive_set(Receive *x, symbol *name)
{
    defer(x, as_method(receive_doset), name ? name : empty_symbol(), 0, nullptr);
}

void receive_dblclick(Receive *) {}

void receive_assist(Receive *x, void *, long kind, long index, char *text)
{
    if (!text || index != 0) return;
    symbol *name = x->bus ? through_getname(x->bus) : nullptr;
    if (kind == ASSIST_INLET)
        std::snprintf(text, ASSIST_BUFSIZE, "set Changes Receive Source (currently %s)",
                      name ? name->name : "not assigned");
    else if (kind == ASSIST_OUTLET)
        std::snprintf(text, ASSIST_BUFSIZE, "Message Received from send %s", name ? name->name : "");
}

void receive_enumerate(Receive *x, long *count, symbol ***items)
{
    if (!count || !items) return;
    if (!x->bus) {
        *count = 0;
        *items = nullptr;
        return;
    }
    bus_enumerate_one("Create send %s", through_getname(x->bus), count, items);
}

void receive_itemchosen(Receive *x, long)
{
    if (x->bus) bus_make_partner_box(&x->ob, "send", through_getname(x->bus));
}

}  // namespace

void receive_initclass(void)
{
    if (s_receive_class) return;
    ruvclass *c = class_new("receive", as_method(receive_new), as_method(receive_free),
                            static_cast<long>(sizeof(Receive)), nullptr, atomtype_defsym, 0);
    if (!c) return;
    // A named receive has no inlet; an unnamed one makes its own for "set".
    class_setnoinlet(c);
    class_obexoffset_set(c, offsetof(Receive, obex));
    class_addmethod(c, as_method(receive_set), "set", atomtype_defsym, 0);
    class_addmethod(c, as_method(receive_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(receive_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(receive_enumerate), "objectspecific_enumerate", atomtype_cant, 0);
    class_addmethod(c, as_method(receive_itemchosen), "objectspecific_itemchosen", atomtype_cant, 0);
    class_register(gensym("box"), c);
    internals_dblclick_label(c, "\"Show Others\"");
    class_alias(c, gensym("r"));
    s_receive_class = c;
}
