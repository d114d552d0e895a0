// What a patch cord answers while the user points at it: the signal probe, relayed to
// the object that feeds the cord by methods named after the outlet's type ("signal_"
// + the probe's name), and the event probe, which shows the last message that left
// the cord's outlet. The outlet keeps its messages only while a cord probes it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "patcher/boxes/jpatchline_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/outlet_probe.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The object that owns the cord's outlet, its type and the outlet's place among the
// owner's outlets; false when the cord has no source.
bool source_of(jpatchline *x, object **owner, symbol **type, long *position)
{
    if (!x->o || !outlet_isoutlet(x->o) || !x->o->owner || object_isnogood(x->o->owner)) return false;
    *owner = x->o->owner;
    *type = outlet_gettype(x->o);
    *position = outlet_ordinal(x->o);
    return *type != nullptr;
}

// The owner's method named "<type>_<name>", or null.
method probe_method(object *owner, symbol *type, const char *name)
{
    char full[256];
    std::snprintf(full, sizeof full, "%s_%s", type->name, name);
    return zgetfn(owner, gensym(full));
}

using probe_fn = void *(*)(object *, long);
using value_fn = void (*)(object *, long, long, long *, long *, atom **);
using channels_fn = void (*)(object *, long, long *);
using outputs_fn = long (*)(object *, long);

void line_startprobe(jpatchline *x, void **result)
{
    if (jpatchline_cache *k = jpatchline_cacheblock(x)) k->probing = 1;
    jpatchline_probemessage(reinterpret_cast<object *>(x), gensym("startprobe"), result);
}

void line_endprobe(jpatchline *x)
{
    if (!jpatchline_cachevalues(x).probing) return;
    jpatchline_probemessage(reinterpret_cast<object *>(x), gensym("endprobe"), nullptr);
    jpatchline_cacheof(x)->probing = 0;
}

// Atoms of the source's current value: at most *count of them into *atoms (or a new
// array when *count is 0); 0 atoms when the source cannot tell.
void line_getprobevalue(jpatchline *x, long value, long *count, atom **atoms)
{
    if (!count) return;
    object *owner = nullptr;
    symbol *type = nullptr;
    long position = 0;
    method m = source_of(x, &owner, &type, &position) ? probe_method(owner, type, "probevalue") : nullptr;
    if (!m) {
        *count = 0;
        return;
    }
    long status = 0;
    reinterpret_cast<value_fn>(m)(owner, value, position, &status, count, atoms);
    if (status) *count = 0;
}

void line_eventprobe_start(jpatchline *x)
{
    if (x->o) outlet_seteventprobe(x->o, reinterpret_cast<object *>(x));
}

void line_eventprobe_stop(jpatchline *x)
{
    if (x->o && outlet_geteventprobe(x->o) == reinterpret_cast<object *>(x))
        outlet_seteventprobe(x->o, nullptr);
}

void line_setdata(jpatchline *x)
{
    if (x->patcher && jpatcher_valid(x->patcher))
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), gensym("watchpoint_gotmessage"));
}

// The outlet's last message, when one passed since the cord was connected: its
// selector, at most *count atoms (the room the caller has) and whether more were cut.
long line_eventprobe_getdata(jpatchline *x, symbol **selector, long *count, atom *atoms)
{
    if (!selector || !count) return 0;
    const long room = std::max(0L, *count);
    *selector = nullptr;
    *count = 0;
    if (!x->o) return 0;
    symbol *s = nullptr;
    long n = 0;
    atom *all = nullptr;
    int64_t stamp = 0;
    outlet_cache_getdata(x->o, &s, &n, &all, &stamp);
    long cut = 0;
    if (stamp > jpatchline_cachevalues(x).serial && s) {
        *selector = s;
        *count = std::min(n, room);
        if (*count > 0 && atoms) std::memcpy(atoms, all, static_cast<size_t>(*count) * sizeof(atom));
        cut = n > room ? 1 : 0;
    }
    if (all) sysmem_freeptr(all);
    return cut;
}

ruv_err get_channels(jpatchline *x, void *, long *ac, atom **av)
{
    long channels = 1;
    object *owner = nullptr;
    symbol *type = nullptr;
    long position = 0;
    if (source_of(x, &owner, &type, &position)) {
        if (method m = probe_method(owner, type, "probechannels"))
            reinterpret_cast<channels_fn>(m)(owner, position, &channels);
        if (channels == 0)
            if (method m = zgetfn(owner, gensym("multichanneloutputs")))
                channels = reinterpret_cast<outputs_fn>(m)(owner, position);
    }
    if (channels == 0) channels = 1;
    if (!ac || !av) return RUV_ERR_GENERIC;
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    atom_setlong(*av, channels);
    return RUV_ERR_NONE;
}

}  // namespace

ruv_err jpatchline_probemessage(object *line, symbol *name, void **result)
{
    if (result) *result = nullptr;
    jpatchline *x = jpatchline_cast(line);
    if (!x || !name) return RUV_ERR_INVALID_PTR;
    object *owner = nullptr;
    symbol *type = nullptr;
    long position = 0;
    if (!source_of(x, &owner, &type, &position)) return RUV_ERR_GENERIC;
    method m = probe_method(owner, type, name->name);
    if (!m) return RUV_ERR_GENERIC;
    void *answer = reinterpret_cast<probe_fn>(m)(owner, position);
    if (result) *result = answer;
    return RUV_ERR_NONE;
}

void jpatchline_probe_connected(jpatchline *x)
{
    // Only a message sent after this counts for the cord.
    int64_t stamp = 0;
    symbol *s = nullptr;
    long n = 1;
    atom one;
    atom *room = &one;
    if (x->o) outlet_cache_getdata(x->o, &s, &n, &room, &stamp);
    if (stamp != jpatchline_cachevalues(x).serial)
        if (jpatchline_cache *k = jpatchline_cacheblock(x)) k->serial = stamp;
}

void jpatchline_probe_release(jpatchline *x)
{
    line_eventprobe_stop(x);
    if (x->connected && x->box1 && x->box2) line_endprobe(x);
}

void jpatchline_probe_addtoclass(ruvclass *c)
{
    class_addmethod(c, M(line_startprobe), "startprobe", atomtype_cant, 0);
    class_addmethod(c, M(line_endprobe), "endprobe", 0);
    class_addmethod(c, M(line_getprobevalue), "getprobevalue", atomtype_cant, 0);
    class_addmethod(c, M(line_eventprobe_start), "eventprobe_start", 0);
    class_addmethod(c, M(line_eventprobe_stop), "eventprobe_stop", 0);
    class_addmethod(c, M(line_setdata), "setdata", 0);
    class_addmethod(c, M(line_eventprobe_getdata), "eventprobe_getdata", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("channels", gensym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     M(get_channels), nullptr, 0));
}
