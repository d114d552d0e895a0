// A patch cord's message monitor (its watchpoint): made, changed and removed through
// the attribute "wiretap_info", remembered by number and flags while the cord is
// unplugged so that plugging it in again brings it back, and saved with the cord.
#include <cstdint>

#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/wiretap.h"

namespace {

// Going through void (*)(void) avoids compiler warnings about casts between unlike function types.
// The cast checks no signature, so a handler's parameters must match what its caller passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A cord not yet listed, or whose patcher is gone, changes silently; callers need no check of
// their own.
void tell(jpatchline *x, const char *what)
{
    if (x->listed && x->patcher && jpatcher_valid(x->patcher))
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), gensym(what));
}

object *source_object(jpatchline *x)
{
    return x->box1 ? jbox_get_object(x->box1) : nullptr;
}

object *destination_object(jpatchline *x)
{
    return x->box2 ? jbox_get_object(x->box2) : nullptr;
}

// Makes the monitor for the remembered number and flags, when the cord can carry one.
void make_monitor(jpatchline *x)
{
    jpatchline_cache *k = jpatchline_cacheblock(x);
    if (!k || k->wiretap || !x->o || !x->box1 || !x->box2) return;
    auto make = patcher_hooks().wiretap_new;
    object *w = !make ? nullptr
                      : make(x->o, source_object(x), destination_object(x), x->i,
                             reinterpret_cast<object *>(x->patcher), reinterpret_cast<object *>(x),
                             static_cast<long>(k->monitorid), static_cast<long>(k->monitorflags));
    if (!w) return;
    k->wiretap = w;
    // The monitor may carry another number than the one asked for, so the remembered one is taken
    // from it.
    k->monitorid = object_attr_getlong(w, gensym("id"));
    // Attaching lets the monitor's attribute changes reach line_notify.
    object_attach_byptr(x, w);
    tell(x, "addwiretap");
}

// Takes the monitor off the connection and frees it; the remembered fields stay.
void drop_monitor(jpatchline *x)
{
    object *w = jpatchline_cacheof(x) ? jpatchline_cacheof(x)->wiretap : nullptr;
    if (!w) return;
    // Cleared before the calls below, so that code they run which looks at the cord finds no
    // monitor about to be freed.
    jpatchline_cacheof(x)->wiretap = nullptr;
    object_detach_byptr(x, w);
    if (auto remove = patcher_hooks().wiretap_remove) remove(w);
    object_free(w);
}

ruv_err get_wiretap(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, jpatchline_cachevalues(x).wiretap);
    return RUV_ERR_NONE;
}

// Reads the remembered fields, not the monitor, so an unplugged cord still reports them; a cord
// without a drawn-form block gives 0 and 0.
ruv_err get_wiretap_info(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(2, ac, av, &alloc)) return e;
    const jpatchline_cache &k = jpatchline_cachevalues(x);
    *ac = 2;
    atom_setlong(*av, k.monitorid);
    atom_setlong(*av + 1, k.monitorflags);
    return RUV_ERR_NONE;
}

void line_removewiretap(jpatchline *x)
{
    // Both fields are cleared because drop_monitor keeps them: with flags left at, say, 3, the
    // next connection would bring the monitor back.
    if (jpatchline_cacheof(x)) {
        jpatchline_cacheof(x)->monitorid = 0;
        jpatchline_cacheof(x)->monitorflags = 0;
    }
    drop_monitor(x);
    tell(x, "removewiretap");
}

ruv_err set_wiretap_info(jpatchline *x, void *, long ac, atom *av)
{
    // A short list is ignored without an error.
    if (ac < 2 || !av) return RUV_ERR_NONE;
    const long id = static_cast<long>(atom_getlong(av));
    const long flags = static_cast<long>(atom_getlong(av + 1));
    // Removal takes two zeros. A list of 5 and 0 instead keeps or makes a monitor, with its flags
    // at 0.
    if (id == 0 && flags == 0)
        line_removewiretap(x);
    else
        jpatchline_addwiretap(reinterpret_cast<object *>(x), id, flags);
    return RUV_ERR_NONE;
}

void line_addwiretap(jpatchline *x, long id, long flags)
{
    jpatchline_addwiretap(reinterpret_cast<object *>(x), id, flags);
}

// Unlike removal, this leaves the monitor and its number in place. Once the cord is unplugged,
// though, flags of 0 mean that it is neither made again nor saved.
void line_disablewiretap(jpatchline *x)
{
    if (jpatchline_cacheof(x)) {
        if (jpatchline_cacheof(x)->wiretap) wiretap_set_flags(jpatchline_cacheof(x)->wiretap, 0);
        jpatchline_cacheof(x)->monitorflags = 0;
    }
    tell(x, "linechanged");
}

void *line_notify(jpatchline *x, symbol *, symbol *message, void *sender, void *data)
{
    static symbol *const s_attr_modified = gensym("attr_modified");
    static symbol *const s_lastmessage = gensym("lastmessage");
    // Symbols are unique per name, so comparing pointers is enough; data is the attribute that
    // changed.
    if (message != s_attr_modified || !data) return nullptr;
    object *w = jpatchline_cachevalues(x).wiretap;
    if (sender != x && sender != w) return nullptr;
    if (attr_getname(static_cast<object *>(data)) == s_lastmessage) tell(x, "watchpoint_gotmessage");
    return nullptr;
}

// An integer entry of a saved cord.
bool saved_integer(dictionary *d, const char *key, atom_long *value)
{
    long ac = 0;
    atom *av = nullptr;
    // The entry must be exactly one integer: a float or a longer list is refused, and value is
    // left untouched.
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != RUV_ERR_NONE || ac != 1 || !av) return false;
    if (av->type != atomtype_long) return false;
    *value = av->value.v_long;
    return true;
}

}  // namespace

void jpatchline_addwiretap(object *line, long id, long flags)
{
    jpatchline *x = jpatchline_cast(line);
    if (!x) return;
    jpatchline_cache *k = jpatchline_cacheblock(x);
    if (!k) return;
    // Stored before anything is made, since make_monitor reads them from the block and an
    // unplugged cord has nowhere else to keep them.
    k->monitorid = id;
    k->monitorflags = flags;
    // An existing monitor is kept and given the new flags, with no detaching or freeing.
    if (k->wiretap) {
        wiretap_set_flags(k->wiretap, flags);
        tell(x, "linechanged");
        return;
    }
    make_monitor(x);
}

bool jpatchline_monitor_readsaved(jpatchline *x, dictionary *d)
{
    atom_long id = 0, flags = 0;
    // Both entries are needed; one alone changes nothing. True means they were read, even if no
    // monitor could be made yet.
    if (!d || !saved_integer(d, "watchpoint_id", &id) || !saved_integer(d, "watchpoint_flags", &flags))
        return false;
    jpatchline_addwiretap(reinterpret_cast<object *>(x), static_cast<long>(id), static_cast<long>(flags));
    return true;
}

void jpatchline_monitor_write(jpatchline *x, dictionary *d)
{
    const jpatchline_cache &k = jpatchline_cachevalues(x);
    atom_long id = 0, flags = 0;
    // A live monitor is asked for its own values, and is saved even with flags of 0.
    if (k.wiretap) {
        id = object_attr_getlong(k.wiretap, gensym("id"));
        flags = object_attr_getlong(k.wiretap, gensym("flags"));
    } else if (k.monitorflags) {
        // Unplugged: what it comes back with.
        id = k.monitorid;
        flags = k.monitorflags;
    } else {
        return;
    }
    dictionary_appendlong(d, gensym("watchpoint_id"), id);
    dictionary_appendlong(d, gensym("watchpoint_flags"), flags);
}

// Must stay the same test as in jpatchline_monitor_write, so that the answer agrees with what is
// written.
bool jpatchline_monitor_saves(jpatchline *x)
{
    const jpatchline_cache &k = jpatchline_cachevalues(x);
    return k.wiretap || k.monitorflags;
}

void jpatchline_monitor_connected(jpatchline *x)
{
    // Looks for the block without making one, so connecting a cord that was never monitored costs
    // it no memory.
    if (x->listed && jpatchline_cacheof(x) && jpatchline_cacheof(x)->monitorflags &&
        !jpatchline_cacheof(x)->wiretap)
        make_monitor(x);
}

// Hands the monitor its own current flags again through the hook; neither the monitor nor the
// remembered fields are replaced.
void jpatchline_monitor_reapply(jpatchline *x)
{
    if (object *w = jpatchline_cachevalues(x).wiretap)
        if (auto setflags = patcher_hooks().wiretap_setflags)
            setflags(w, object_attr_getlong(w, gensym("flags")));
}

// Keeps the number and flags and sends no "removewiretap", which is what sets unplugging apart
// from line_removewiretap.
void jpatchline_monitor_release(jpatchline *x)
{
    drop_monitor(x);
}

void jpatchline_monitor_addtoclass(ruvclass *c)
{
    constexpr long ro = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    // The values sit in a block the cord may lack, not at a fixed place in its record, so both
    // attributes go through accessor functions.
    class_addattr(c, attr_offset_new("wiretap", gensym("object"), ro, M(get_wiretap), nullptr, 0));
    class_addattr(c, attr_offset_array_new("wiretap_info", gensym("long"), 2, 0, M(get_wiretap_info),
                                           M(set_wiretap_info), 0, 0));
    class_addmethod(c, M(line_addwiretap), "addwiretap", atomtype_cant, 0);
    class_addmethod(c, M(line_removewiretap), "removewiretap", 0);
    class_addmethod(c, M(line_disablewiretap), "disablewiretap", 0);
    class_addmethod(c, M(line_notify), "notify", atomtype_cant, 0);
}
