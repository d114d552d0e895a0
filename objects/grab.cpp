// The grab object "grab": sends a message to another object (connected to its
// rightmost outlet, bound to a name, or every receiver of a named bus) while that
// object's outlets answer through the grab's own result outlets.
#include <cstddef>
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
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Turns each message to be passed on into a selector with arguments and gives it to grab_send,
// which picks the route: the cords of the connection outlet if there is one, otherwise the object
// bound to the name. Both routes deliver with x->ob.outlets, the grab's own outlets, standing in
// for those of the target, so the answers come out here. Which route applies is settled in
// grab_new, which makes the connection outlet only when no name is given.
struct Grab {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    symbol *name;
    outlet *connection;
    long count;
    scheduler *sched;
};

ruvclass *s_grab_class = nullptr;

void *grab_new(atom_long count, symbol *name)
{
    auto *x = static_cast<Grab *>(object_alloc(s_grab_class));
    if (!x) return nullptr;
    x->name = name && name != empty_symbol() ? name : nullptr;
    // The number of result outlets is kept within 1 to 60: 0 gives 1 and 100 gives 60.
    x->count = count <= 0 ? 1 : (count > 60 ? 60 : static_cast<long>(count));
    // Made before the result outlets so that it ends up rightmost. Its index then equals count,
    // which grab_assist relies on.
    if (!x->name) x->connection = outlet_new(x, nullptr);
    for (long i = 0; i < x->count; ++i) outlet_new(x, nullptr);
    x->sched = scheduler_fromobject(x);
    return x;
}

// Only a receiver's leftmost inlet can take a grabbed message: its answers must come
// from the object itself.
void send_to_connected(Grab *x, symbol *selector, long argc, atom *argv)
{
    for (dll *c = x->connection->connections; c;) {
        // Read before the message is sent, because the receiver may change the connections during
        // the call and c may no longer be usable afterwards.
        dll *next = c->next;
        if (!(dll_flags(c) & DLL_FLAG_DEAD)) {
            if (inlet_isinlet(c->receiver))
                error("grab: can only connect to leftmost inlet");
            else
                substmess(static_cast<object *>(c->receiver), x->connection, x->ob.outlets, selector, argc,
                          argv);
        }
        c = next;
    }
}

void send_by_name(Grab *x, symbol *selector, long argc, atom *argv)
{
    // The binding is looked up at each send, so the name may be bound, freed or bound anew between
    // messages. With nothing bound the message is dropped silently.
    auto *target = static_cast<object *>(x->name->thing);
    if (!target || object_isnogood(target)) return;
    // A "through" object stands for a bus, so the message goes to everything connected to its
    // first outlet instead of to the object itself.
    if (object_classname(target) != gensym("through")) {
        substmess(target, nullptr, x->ob.outlets, selector, argc, argv);
        return;
    }
    auto *master = reinterpret_cast<through *>(target);
    // The peer found for this grab's scheduler is preferred; without one the master's outlet is
    // used.
    through *peer = through_findpeer(master, x->sched);
    object *bus = reinterpret_cast<object *>(peer ? peer : master);
    if (outlet *out = outlet_nth(bus, 0)) outlet_fanmess(out, x->ob.outlets, selector, argc, argv);
}

// The connection outlet is tested first, which is also why send_to_connected can use it unchecked.
// With neither an outlet nor a name, nothing is sent.
void grab_send(Grab *x, symbol *selector, long argc, atom *argv)
{
    if (x->connection)
        send_to_connected(x, selector, argc, argv);
    else if (x->name)
        send_by_name(x, selector, argc, argv);
}

void grab_bang(Grab *x)
{
    grab_send(x, bang_symbol(), 0, nullptr);
}

void grab_int(Grab *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    grab_send(x, gensym("int"), 1, &a);
}

void grab_float(Grab *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    grab_send(x, gensym("float"), 1, &a);
}

void grab_list(Grab *x, symbol *, long argc, atom *argv)
{
    grab_send(x, gensym("list"), argc, argv);
}

void grab_anything(Grab *x, symbol *s, long argc, atom *argv)
{
    grab_send(x, s, argc, argv);
}

// Redirects a grab made with a name. An empty symbol clears the target, and messages are then
// dropped until another name is set. A grab made without a name keeps sending through its
// connection outlet.
void grab_set(Grab *x, symbol *s)
{
    x->name = s && s != empty_symbol() ? s : nullptr;
}

void grab_assist(Grab *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, "Message to Send to Object");
    else if (kind == ASSIST_OUTLET && index >= 0 && index < x->count)
        std::strcpy(text, "Result of Remote Message");
    else if (kind == ASSIST_OUTLET && x->connection && index == x->count)
        std::strcpy(text, "Connect to Object That Will Receive Message");
}

}  // namespace

void grab_initclass(void)
{
    if (s_grab_class) return;
    ruvclass *c = class_new("grab", as_method(grab_new), nullptr, sizeof(Grab), nullptr, atomtype_deflong,
                            atomtype_defsym, 0);
    class_addmethod(c, as_method(grab_bang), "bang", 0);
    class_addmethod(c, as_method(grab_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(grab_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(grab_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(grab_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(grab_set), "set", atomtype_sym, 0);
    class_addmethod(c, as_method(grab_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(Grab, obex));
    class_register(gensym("box"), c);
    s_grab_class = c;
}
