// What the owners of an animator (the picker, the handle) share: the animator they make
// and free, their `filters` of drawable classes and their `drawto`, which the animator
// follows; their hidden `targetname` and `automatic` are the animator's own. An owner
// has the fields `ob3d`, `animator`, `filters` and `filter_count`.
#pragma once

#include <stddef.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "tzl_glanimator.h"

namespace animator_owner {

template <typename Owner, int Automatic>
ruv_err forward_get(Owner *x, void *, long *ac, atom **av)
{
    static symbol *const automatic = gensym("automatic"), *const targetname = gensym("targetname");
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    if (!*av) *av = static_cast<atom *>(tzl_getbytes((long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    *ac = tzl_attr_getatoms(x->animator, Automatic ? automatic : targetname, 1, *av);
    return 0;
}

template <typename Owner, int Automatic>
ruv_err forward_set(Owner *x, void *, long ac, atom *av)
{
    static symbol *const automatic = gensym("automatic"), *const targetname = gensym("targetname");
    if (Automatic) return tzl_attr_setlong(x->animator, automatic, ac > 0 && av ? atom_getlong(av) : 0);
    return tzl_attr_setsym(x->animator, targetname, ac > 0 && av ? atom_getsym(av) : gensym(""));
}

// The owner's animator, drawing into `to`, hearing the mouse with the given priority
// and focus rule; false when it could not be made.
template <typename Owner>
bool start_animator(Owner *x, symbol *to, long ui_priority, long overridefocus)
{
    x->animator = tzl_anim_animator_new(x);
    if (!x->animator) return false;
    tzl_attr_setsym(x->animator, gensym("drawto"), to);
    tzl_attr_setlong(x->animator, gensym("sendmouse"), 1);
    tzl_attr_setlong(x->animator, gensym("ui_priority"), ui_priority);
    if (overridefocus) tzl_attr_setlong(x->animator, gensym("overridefocus"), overridefocus);
    return true;
}

// The animator first, then the 3D object.
template <typename Owner>
void free_owner(Owner *x)
{
    if (x->animator) tzl_object_free(x->animator);
    x->animator = nullptr;
    if (x->ob3d) tzl_ob3d_free(x);
}

// `filters`: slot 0 "all" and the rest empty, then the given names from slot 0 on.
template <typename Owner>
ruv_err set_filters(Owner *x, void *, long ac, atom *av)
{
    constexpr long n = (long)(sizeof x->filters / sizeof x->filters[0]);
    x->filters[0] = gensym("all");
    for (long i = 1; i < n; ++i) x->filters[i] = gensym("");
    for (long i = 0; av && i < ac && i < n; ++i) x->filters[i] = atom_getsym(av + i);
    x->filter_count = n;
    return 0;
}

// `drawto`: the 3D object's destination, and the animator's (empty without value).
template <typename Owner>
ruv_err set_drawto(Owner *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_dest_name_set(x, attr, ac, av);
    tzl_attr_setsym(x->animator, gensym("drawto"), ac > 0 && av ? atom_getsym(av) : gensym(""));
    return err;
}

// The owner's class: a 3D class of the flag word, constructed from atoms, freed with
// free_owner, answering for its animator through the animator class; null on failure.
template <typename Owner>
t_tzl_class *owner_class(const char *name, method mnew, long ob3d_flags)
{
    if (tzl_anim_animator_init()) return nullptr;
    t_tzl_class *c = tzl_class_new(name, mnew, reinterpret_cast<method>(free_owner<Owner>),
                                   (long)sizeof(Owner), (long)TZL_NEW_ATOMS, 0L);
    if (!c || !tzl_ob3d_setup(c, (long)offsetof(Owner, ob3d), ob3d_flags)) return nullptr;
    tzl_class_addinterface(c, tzl_class_findbyname(gensym("tzl_anim_animator")),
                           (long)offsetof(Owner, animator), 0L);
    return c;
}

// Sends "selector atoms..." out of the owner: through the outlet given to its 3D object,
// else to the listeners of its name (its box hears "typedmess" with the selector first).
inline void send_out(void *x, t_ob3d *r, symbol *selector, long ac, const atom *av)
{
    if (r && r->outlet) {
        outlet_anything(static_cast<outlet *>(r->outlet), selector, ac, const_cast<atom *>(av));
        return;
    }
    atom message[8];
    if (ac > 7) ac = 7;
    atom_setsym(&message[0], selector);
    for (long i = 0; i < ac; ++i) message[1 + i] = av[i];
    if (atomarray *data = atomarray_new(ac + 1, message)) {
        tzl_object_notify(x, gensym("typedmess"), data);
        object_free(data);
    }
}

// A new object of the class drawing into the destination, the class registered first.
inline void *new_in(long (*init)(void), const char *classname, symbol *dest_name)
{
    if (init()) return nullptr;
    atom a;
    atom_setsym(&a, dest_name ? dest_name : gensym(""));
    return tzl_object_new(gensym(classname), 1L, &a);
}

}  // namespace animator_owner
