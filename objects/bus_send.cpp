// The send object ("s"): passes every message it gets to the receivers of its name
// over the named bus, and rewrites the presets of its receivers' patches as its own.
#include <cstddef>
#include <cstdio>

#include "objects/bus_internal.h"
#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// Longest message one rewritten preset entry holds.
constexpr long kPresetMessageAtoms = 256;

// One end of a named bus. The message handlers hand what they get to the bus together with the
// scheduler and handler found at creation, and the bus delivers it to the receivers. bus is set
// before send_new returns an object and stays until send_free, so the handlers use it without a
// check.
struct Send {
    object ob;
    through *bus;
    // Looked up once, in send_new, and passed along with each message.
    scheduler *sched;
    object *handler;  // the patcher's "##plugdevice##" object, or null
    void *obex;
};

ruvclass *s_send_class = nullptr;

void *send_new(symbol *name)
{
    auto *x = static_cast<Send *>(object_alloc(s_send_class));
    if (!x) return nullptr;
    // A send without a name joins the bus of the empty symbol rather than failing.
    x->bus = through_new(name ? name : empty_symbol());
    if (!x->bus) {
        object_free(x);
        return nullptr;
    }
    x->sched = scheduler_fromobject(x);
    object *patcher = nullptr;
    object *handler = nullptr;
    // The handler is found in two steps, from this object to its patcher and from the patcher to
    // the handler; the second lookup runs only when the first gave a patcher.
    if (object_obex_lookup(x, gensym("#P"), &patcher) == RUV_ERR_NONE && patcher &&
        object_obex_lookup(patcher, gensym("##plugdevice##"), &handler) == RUV_ERR_NONE)
        x->handler = handler;
    return x;
}

void send_free(Send *x)
{
    // Gives back the hold on the bus taken by through_new.
    through_detach(x->bus);
    x->bus = nullptr;
}

void send_bang(Send *x)
{
    through_scheduler_bang(x->bus, x->sched, x->handler, 0);
}

void send_int(Send *x, atom_long n)
{
    through_scheduler_int(x->bus, x->sched, x->handler, 0, n);
}

void send_float(Send *x, double f)
{
    through_scheduler_float(x->bus, x->sched, x->handler, 0, f);
}

void send_list(Send *x, symbol *, long argc, atom *argv)
{
    through_scheduler_list(x->bus, x->sched, x->handler, 0, argc, argv);
}

// Also passes the selector s on, so receivers get the message under its own name.
void send_anything(Send *x, symbol *s, long argc, atom *argv)
{
    through_scheduler_anything(x->bus, x->sched, x->handler, 0, s, argc, argv);
}

// Copies each message of `from` into `to` as a message to this send object.
void rewrite_presets(Send *x, binbuf *from, binbuf *to)
{
    long count = 0;
    atom *atoms = nullptr;
    if (binbuf_copyatoms(from, &count, &atoms) != RUV_ERR_NONE || !atoms) return;
    atom message[kPresetMessageAtoms];
    long start = 0;
    // Runs one step past the last atom, so that a final message without a semicolon is written
    // too. With the six atoms a b c ; d e, i = 3 closes a message of 3 atoms and i = 6 one of 2.
    // The count is tested before atoms[i] is read, which keeps that extra step inside the array.
    for (long i = 0; i <= count; ++i) {
        if (i < count && atoms[i].type != atomtype_semi) continue;
        long n = i - start;
        // Two semicolons in a row enclose nothing and write no entry.
        if (n > 0) {
            // Longer messages are cut: a preset entry is one message to one object.
            if (n > kPresetMessageAtoms) n = kPresetMessageAtoms;
            for (long k = 0; k < n; ++k) message[k] = atoms[start + k];
            // The first atom becomes this object and the second the symbol send; the rest stay: a
            // b c turns into this object, send, c.
            atom_setobj(&message[0], x);
            if (n > 1) atom_setsym(&message[1], gensym("send"));
            binbuf_insert(to, nullptr, n, message);
        }
        // Moves on from the semicolon, not from the atoms copied, so the tail of a cut message is
        // dropped instead of starting a new one.
        start = i + 1;
    }
    // The array from binbuf_copyatoms belongs to this function.
    sysmem_freeptr(atoms);
}

// Collects the receivers' preset entries in a temporary binbuf by putting it in place of the one
// bound to _preset, then copies them into the real one under this object's name. Does nothing when
// no preset is being stored, that is when _preset has nothing bound.
void send_preset(Send *x)
{
    symbol *key = gensym("_preset");
    void *outer = key->thing;
    if (!outer || object_isnogood(outer)) return;
    // Made before the binding is touched, so a failure leaves _preset as it was.
    binbuf *inner = binbuf_new();
    if (!inner) return;
    key->thing = inner;
    // The receivers must answer within this call, because the temporary binbuf is bound only until
    // the next statement; a delayed delivery would write to the outer one.
    through_scheduler_sendit(x->bus, x->sched, nullptr, THROUGH_FLAG_IMMEDIATE_ONLY, gensym("preset"), 0,
                             nullptr);
    // Restored before the entries are copied, so the outer binbuf is bound again whatever
    // rewrite_presets does.
    key->thing = outer;
    rewrite_presets(x, inner, static_cast<binbuf *>(outer));
    object_free(inner);
}

long send_checkin(Send *, symbol *)
{
    return 0;
}

void send_dblclick(Send *) {}

void send_assist(Send *x, void *, long kind, long index, char *text)
{
    if (text && kind == ASSIST_INLET && index == 0)
        std::snprintf(text, ASSIST_BUFSIZE, "Message to Send to receive %s", through_getname(x->bus)->name);
}

void send_enumerate(Send *x, long *count, symbol ***items)
{
    bus_enumerate_one("Create receive %s", through_getname(x->bus), count, items);
}

// The item's index is ignored, since send_enumerate offers one entry.
void send_itemchosen(Send *x, long)
{
    bus_make_partner_box(&x->ob, "receive", through_getname(x->bus));
}

}  // namespace

namespace ruv::internals {

// Sets count to 0 before allocating, so a failed allocation leaves the caller with an empty list.
// The text is cut to fit 512 bytes with its terminator.
void bus_enumerate_one(const char *format, symbol *name, long *count, symbol ***items)
{
    if (!count || !items) return;
    *count = 0;
    *items = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *))));
    if (!*items) return;
    char text[512];
    std::snprintf(text, sizeof text, format, name ? name->name : "");
    (*items)[0] = gensym(text);
    *count = 1;
}

void bus_make_partner_box(object *x, const char *classname, symbol *name)
{
    // The patcher and the box are read from the object's own attachments; each step below gives up
    // quietly if its part is absent.
    object *patcher = nullptr;
    object *box = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != RUV_ERR_NONE || !patcher || object_isnogood(patcher))
        return;
    if (object_obex_lookup(x, gensym("#B"), &box) != RUV_ERR_NONE || !box || object_isnogood(box)) return;
    object *view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
    if (!view || object_isnogood(view)) return;
    rect r{};
    if (jbox_get_rect_for_view(box, view, &r) != RUV_ERR_NONE) return;
    symbol *insertobj = gensym("insertobj");
    method fn = object_method_direct_getmethod(view, insertobj);
    void *target = object_method_direct_getobject(view, insertobj);
    // nullfn is turned away like a null pointer: it stands for no method, and calling it would
    // make no box.
    if (!fn || fn == reinterpret_cast<method>(nullfn) || !target) return;
    char text[512];
    std::snprintf(text, sizeof text, "%s %s", classname, name ? name->name : "");
    atom atoms[3];
    atom_setsym(&atoms[0], gensym("newobj"));
    atom_setsym(&atoms[1], gensym("@text"));
    // Class name and bus name form one symbol with a space in it, so the text travels as a single
    // atom.
    atom_setsym(&atoms[2], gensym(text));
    using insert_fn = void *(*)(void *, long, atom *, double, double);
    // Called through a typed pointer, so the position goes as two doubles and the view's method
    // must have exactly this signature. A box at 100, 40 gets its partner at 125, 65.
    reinterpret_cast<insert_fn>(fn)(target, 3, atoms, r.x + 25, r.y + 25);
}

}  // namespace ruv::internals

void send_initclass(void)
{
    // The class pointer is set at the very end, so a repeated call returns here, while a call
    // after a failed class_new tries again.
    if (s_send_class) return;
    ruvclass *c = class_new("send", as_method(send_new), as_method(send_free),
                            static_cast<long>(sizeof(Send)), nullptr, atomtype_sym, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Send, obex));
    class_addmethod(c, as_method(send_bang), "bang", 0);
    class_addmethod(c, as_method(send_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(send_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(send_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(send_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(send_preset), "preset", 0);
    class_addmethod(c, as_method(send_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(send_checkin), "checkin", atomtype_cant, 0);
    class_addmethod(c, as_method(send_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(send_enumerate), "objectspecific_enumerate", atomtype_cant, 0);
    class_addmethod(c, as_method(send_itemchosen), "objectspecific_itemchosen", atomtype_cant, 0);
    class_register(gensym("box"), c);
    internals_dblclick_label(c, "\"Show Others\"");
    class_alias(c, gensym("s"));
    s_send_class = c;
}
