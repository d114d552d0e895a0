// The named-object proxy "pvar": stands in for the box of its own patcher that has a
// given scripting name; messages to the pvar go to that box's object, and the
// object's outlets are connected to the pvar's outlets.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// The name is looked up again for each message, while the outlet connections are made once and
// kept. sources and outlets are parallel arrays: where sources[i] is not null, that outlet of the
// target sends to outlets[i]. The source outlets belong to the target; the two arrays belong to
// the pvar.
struct Pvar {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    symbol *name;
    outlet **sources;
    // The object whose outlets are connected, or null. Messages do not go through it; forward uses
    // the result of lookup.
    object *target;
    long count;
    outlet **outlets;
    // Set when the name given at creation had no object yet, so that pvar_loadbang tries again.
    long pending;
    object *patcher;
};

ruvclass *s_pvar_class = nullptr;

object *lookup(Pvar *x)
{
    // Returns null for an unset name, a missing or invalid patcher, an unknown name or an invalid
    // object. Callers treat all of these as disconnected.
    if (!x->name || x->name == empty_symbol() || !x->patcher || object_isnogood(x->patcher)) return nullptr;
    object *box = jpatcher_getboxfromvarname(reinterpret_cast<jpatcher *>(x->patcher), x->name);
    if (!box) return nullptr;
    object *o = jbox_get_object(box);
    return o && !object_isnogood(o) ? o : nullptr;
}

void pvar_disconnect(Pvar *x)
{
    if (g_ruv_debug) post("disconnect %s", x->name ? x->name->name : "");
    x->target = nullptr;
    // Slots without a source were never connected and are skipped. Clearing each one makes a
    // second call do nothing.
    for (long i = 0; i < x->count; ++i)
        if (x->sources[i]) {
            outlet_rm(x->sources[i], x->outlets[i]);
            x->sources[i] = nullptr;
        }
}

void pvar_connect(Pvar *x, object *o)
{
    if (g_ruv_debug) post("pvar_connect %s", x->name ? x->name->name : "");
    // Drops the old connections first; otherwise sources would be overwritten and the old outlets
    // could no longer be removed.
    if (x->target) pvar_disconnect(x);
    x->target = o;
    long i = 0;
    // Stops at the shorter side. A pvar with 2 outlets on an object with 3 leaves the third
    // unconnected; on an object with 1, sources[1] stays null and pvar_assist reports it as not in
    // use.
    for (outlet *out = o->outlets; out && i < x->count; out = out->next, ++i) {
        x->sources[i] = out;
        outlet_add(out, x->outlets[i]);
    }
    x->pending = 0;
}

// Outlets forward what they receive: each pvar outlet is the receiver of one of the
// object's outlets, and delivery hands the message straight on.
void *pvar_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Pvar *>(object_alloc(s_pvar_class));
    if (!x) return nullptr;
    x->name = empty_symbol();
    x->count = 1;
    x->patcher = static_cast<object *>(gensym("#P")->thing);
    if (x->patcher && (object_isnogood(x->patcher) || !jpatcher_is_patcher(x->patcher))) x->patcher = nullptr;
    // Accepts a count alone, a name alone, or a name followed by a count. The count is 1 when none
    // is given, so pvar foo 3 has three outlets and pvar foo has one.
    if (argc > 0 && atom_gettype(argv) == atomtype_long) {
        x->count = static_cast<long>(atom_getlong(argv));
    } else if (argc > 0 && atom_gettype(argv) == atomtype_sym) {
        x->name = atom_getsym(argv);
        if (argc > 1 && atom_gettype(argv + 1) == atomtype_long)
            x->count = static_cast<long>(atom_getlong(argv + 1));
    }
    if (x->count < 0) {
        error("pvar: bad outlet count argument");
        x->count = 0;
    }
    // A negative count has become 0 above; a large one such as 1000 is held at 255.
    if (x->count > 255) x->count = 255;
    // A count of 0 still allocates one unused slot, so a null pointer below can only mean a failed
    // allocation.
    const long n = x->count > 0 ? x->count : 1;
    x->sources = static_cast<outlet **>(sysmem_newptrclear(n * static_cast<long>(sizeof(outlet *))));
    x->outlets = static_cast<outlet **>(sysmem_newptrclear(n * static_cast<long>(sizeof(outlet *))));
    if (!x->sources || !x->outlets) {
        object_free(x);
        return nullptr;
    }
    // Outlets are created from right to left, so outlets[0] is the leftmost.
    for (long i = x->count - 1; i >= 0; --i) x->outlets[i] = outlet_new(x, nullptr);
    // Sent only if the patcher has such a method. pvar_free sends the matching deletepvar.
    if (x->patcher && zgetfn(x->patcher, gensym("addpvar"))) object_method(x->patcher, gensym("addpvar"), x);
    if (x->name != empty_symbol()) {
        if (object *o = lookup(x))
            pvar_connect(x, o);
        else
            x->pending = 1;
    }
    return x;
}

void pvar_free(Pvar *x)
{
    // Either array can be null when pvar_new gave up halfway. The sources belong to another
    // object, so they are left alone if neither the name nor target leads to a valid one.
    if (x->sources && x->outlets) {
        object *o = lookup(x);
        if (o || (x->target && !object_isnogood(x->target))) pvar_disconnect(x);
    }
    sysmem_freeptr(x->sources);
    sysmem_freeptr(x->outlets);
    if (x->patcher && !object_isnogood(x->patcher) && zgetfn(x->patcher, gensym("deletepvar")))
        object_method(x->patcher, gensym("deletepvar"), x);
}

void forward(Pvar *x, symbol *s, long argc, atom *argv)
{
    // Without an object of that name the message is dropped silently.
    if (object *o = lookup(x)) typedmess(o, s, argc, argv);
}

void pvar_int(Pvar *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    forward(x, gensym("int"), 1, &a);
}

void pvar_float(Pvar *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    forward(x, gensym("float"), 1, &a);
}

void pvar_bang(Pvar *x, symbol *, long, atom *)
{
    forward(x, bang_symbol(), 0, nullptr);
}

void pvar_anything(Pvar *x, symbol *s, long argc, atom *argv)
{
    // Also serves list and preset; the selector is passed on unchanged.
    forward(x, s, argc, argv);
}

void pvar_loadbang(Pvar *x)
{
    if (!x->pending) return;
    if (g_ruv_debug) post("pvar_loadbang %s", x->name->name);
    // If the object is still missing, pending stays set. A later pvar_connectsym can also make the
    // connection.
    if (object *o = lookup(x)) pvar_connect(x, o);
}

void pvar_setname(Pvar *x, symbol *s)
{
    if (!s) s = empty_symbol();
    // Symbols are unique, so comparing pointers compares names. Setting the current name again
    // does nothing.
    if (s == x->name) return;
    // Comes before the lookup, so that if the new name has no object the pvar ends up disconnected
    // and not tied to the old one.
    if (x->target) pvar_disconnect(x);
    x->name = s;
    if (object *o = lookup(x)) pvar_connect(x, o);
}

void pvar_assist(Pvar *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    const char *state = lookup(x) ? "Connected" : "Disconnected";
    if (kind == ASSIST_INLET && index == 0)
        std::snprintf(text, ASSIST_BUFSIZE, "Messages for Object %s (%s)", x->name->name, state);
    else if (kind == ASSIST_OUTLET && index >= 0 && index < x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "Object %s (%s) output %ld (%s)", x->name->name, state, index + 1,
                      x->sources[index] ? "In Use" : "Not In Use");
}

}  // namespace

void pvar_connectsym(object *pvar, symbol *name)
{
    // The class name is checked before the cast, because the pointer arrives as a plain object.
    if (!pvar || object_isnogood(pvar) || object_classname(pvar) != gensym("pvar")) return;
    auto *x = reinterpret_cast<Pvar *>(pvar);
    // Names other than this pvar's own are ignored, so the caller need not sort them out.
    if (!name || name != x->name) return;
    if (object *o = lookup(x)) pvar_connect(x, o);
}

void pvar_disconnectsym(object *pvar, symbol *name)
{
    if (!pvar || object_isnogood(pvar) || object_classname(pvar) != gensym("pvar")) return;
    auto *x = reinterpret_cast<Pvar *>(pvar);
    // The name is kept, so a later pvar_connectsym with it connects again.
    if (name && name == x->name && x->target) pvar_disconnect(x);
}

void pvar_initclass(void)
{
    if (s_pvar_class) return;
    ruvclass *c = class_new("pvar", as_method(pvar_new), as_method(pvar_free), sizeof(Pvar), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(pvar_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(pvar_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(pvar_bang), "bang", atomtype_gimme, 0);
    class_addmethod(c, as_method(pvar_anything), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(pvar_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(pvar_anything), "preset", atomtype_gimme, 0);
    class_addmethod(c, as_method(pvar_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(pvar_setname), "setname", atomtype_defsym, 0);
    class_addmethod(c, as_method(pvar_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(Pvar, obex));
    class_register(gensym("box"), c);
    s_pvar_class = c;
}

namespace {

// The patcher tells its pvars of the names its boxes take and give up.
[[maybe_unused]] const bool g_hooks_installed = [] {
    patcher_hooks().pvar_connectsym = pvar_connectsym;
    patcher_hooks().pvar_disconnectsym = pvar_disconnectsym;
    return true;
}();

}  // namespace
