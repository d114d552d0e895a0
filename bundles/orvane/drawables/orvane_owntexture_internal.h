// What the drawables that show an image of their own share: the texture they own in
// their destination under a unique name, the matrices handed on to it, messages passed
// to it, and the attributes that they keep and pass on to it. The attribute setters
// are templates over the drawable's record, which holds `texture`, `texturename`,
// `interp`, `rect_tex` and `colormode`.
#pragma once

#include <stdint.h>

#include <cstddef>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace owntexture {

// The texture of the destination, named uniquely, its default image black and its
// rectangle flag given; the drawable's `texture` names it. On failure the error
// "<class>: could not create texture" is posted, *name becomes the empty symbol and the
// answer is null.
void *make(void *drawable, symbol *dest, int64_t rect_tex, const char *classname, symbol **name);

// "tzl_matrix": the first atom must be the empty symbol or name a registered object,
// else "<class>: couldn't get matrix object!" is posted and nothing happens; then the
// whole message goes to the texture and the drawable's `texture` names the own one again.
long matrix(void *drawable, void *texture, symbol *name, const char *classname, long ac, atom *av);

// "sendtexture": the first atom's message with the others to the texture.
long send(void *texture, long ac, atom *av);

// The drawable's `texture` set to the name.
void show(void *drawable, symbol *name);

// The common `drawto` with the new destination passed on to the texture.
template <typename T>
ruv_err set_drawto(T *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_dest_name_set(x, attr, ac, av);
    if (x->texture && ac > 0 && av) tzl_object_method_typed(x->texture, gensym("drawto"), ac, av, nullptr);
    return err;
}

template <typename T>
ruv_err set_interp(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->interp = atom_getlong(av);
    if (x->texture) tzl_attr_setsym(x->texture, gensym("filter"), gensym(x->interp ? "linear" : "nearest"));
    return 0;
}

template <typename T>
ruv_err set_rect_tex(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->rect_tex = atom_getlong(av);
    if (x->texture) tzl_attr_setlong(x->texture, gensym("rectangle"), (long)x->rect_tex);
    return 0;
}

template <typename T>
ruv_err set_colormode(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    x->colormode = atom_getsym(av);
    if (x->texture) tzl_attr_setsym(x->texture, gensym("colormode"), x->colormode);
    return 0;
}

template <typename T>
ruv_err set_texturename(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    x->texturename = atom_getsym(av);
    if (x->texture) {
        tzl_attr_setsym(x->texture, gensym("name"), x->texturename);
        show(x, x->texturename);
    }
    return 0;
}

// The messages both drawables answer alike: "tzl_matrix" and "sendtexture" for the
// texture, "rebuild_geometry" (the record's `recalc`) and the engine's "register".
template <typename T, const char *Class>
void *matrix_method(T *x, symbol *, long ac, atom *av)
{
    matrix(x, x->texture, x->texturename, Class, ac, av);
    return nullptr;
}

template <typename T>
void *sendtexture_method(T *x, symbol *, long ac, atom *av)
{
    send(x->texture, ac, av);
    return nullptr;
}

template <typename T>
void *rebuild_geometry_method(T *x)
{
    x->recalc = 1;
    return nullptr;
}

template <typename T>
void *register_method(T *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// The attributes and messages above, added to the class of records T; the messages
// name the class Class in their errors.
template <typename T, const char *Class>
void add_to_class(t_tzl_class *c)
{
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    const tzl_gl_attr_entry attrs[] = {
        {"interp", "long", flags, nullptr, m(set_interp<T>), (long)offsetof(T, interp)},
        {"rect_tex", "long", flags, nullptr, m(set_rect_tex<T>), (long)offsetof(T, rect_tex)},
        {"colormode", "symbol", flags, nullptr, m(set_colormode<T>), (long)offsetof(T, colormode)},
        {"texturename", "symbol", flags, nullptr, m(set_texturename<T>), (long)offsetof(T, texturename)},
        // The common destination, read through the 3D-object record.
        {"drawto", "symbol", flags, m(tzl_ob3d_attr_offset_array_get), m(set_drawto<T>),
         (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    tzl_class_addmethod(c, m(matrix_method<T, Class>), "tzl_matrix", (long)TZL_METHOD_DEFER_LOW_REPLACE, 0L);
    tzl_class_addmethod(c, m(sendtexture_method<T>), "sendtexture", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(rebuild_geometry_method<T>), "rebuild_geometry", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(register_method<T>), "register", (long)TZL_METHOD_PRIVATE, 0L);
}

}  // namespace owntexture
