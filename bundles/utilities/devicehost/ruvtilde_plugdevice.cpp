// The device-side helper of the device-host box, ruvtilde_plugdevice: the device's
// objects find it in the device patcher, and it answers for the box.
#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruvtilde.h"

namespace {

ruvclass *s_plugdevice = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void *plugdevice_new()
{
    auto *x = static_cast<t_plugdevice *>(object_alloc(s_plugdevice));
    if (x) {
        x->owner = nullptr;
        x->ready = 0;
    }
    return x;
}

// The device asks for its own width: one integer, stored on the box; -1 for anything else.
long plugdevice_setdevicewidth(t_plugdevice *x, symbol *, long argc, atom *argv, atom *result)
{
    const bool one_integer = argc == 1 && argv[0].type == atomtype_long;
    if (one_integer && x->owner) ruvtilde_setsize(x->owner, double(atom_getlong(argv)));
    if (result) atom_setlong(result, one_integer ? 0 : -1);
    return one_integer ? 0 : -1;
}

// What the device may ask its host that this host leaves alone: each answers 0 (the
// state questions with an empty state).
long plugdevice_nothing(t_plugdevice *, symbol *, long, atom *, atom *)
{
    return 0;
}

long plugdevice_getdevicestate(t_plugdevice *, symbol *, long, atom *, atom *result)
{
    if (result) atom_setlong(result, 0);
    return 0;
}

long plugdevice_getparameterstate(t_plugdevice *, symbol *, long argc, atom *, atom *result)
{
    if (result && argc > 0) atom_setlong(result, 0);
    return 0;
}

ruvclass *registered(const char *name_space, ruvclass *c)
{
    if (c && class_register(gensym(name_space), c) != RUV_ERR_NONE) {
        class_free(c);
        return nullptr;
    }
    return c;
}

}  // namespace

void ruvtilde_plugdevice_initclass(void)
{
    if (s_plugdevice) return;
    ruvclass *c =
        class_new("ruvtilde_plugdevice", M(plugdevice_new), nullptr, long(sizeof(t_plugdevice)), nullptr, 0);
    if (!c) return;
    class_addmethod(c, M(plugdevice_setdevicewidth), "setdevicewidth", atomtype_gimmeback, 0);
    class_addmethod(c, M(plugdevice_nothing), "api_handlemessage", atomtype_gimmeback, 0);
    class_addmethod(c, M(plugdevice_getdevicestate), "getdevicestate", atomtype_gimmeback, 0);
    class_addmethod(c, M(plugdevice_getparameterstate), "getparameterstate", atomtype_gimmeback, 0);
    class_addmethod(c, M(plugdevice_nothing), "resolve_vell_URI", atomtype_gimmeback, 0);
    if (object *attr = attr_offset_new("ready", gensym("long"), 0, nullptr, nullptr,
                                       long(offsetof(t_plugdevice, ready))))
        if (class_addattr(c, attr) != RUV_ERR_NONE) object_free(attr);
    s_plugdevice = registered("nobox", c);
}
