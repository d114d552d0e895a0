// What the drawables that show an image of their own share: the texture they own in
// their destination under a unique name, the matrices handed on to it, messages passed
// to it, and the attributes that they keep and pass on to it. The attribute setters
// are templates over the drawable's record, which holds `texture`, `texturename`,
// `interp`, `rect_tex` and `colormode`.
#pragma once

#include <stdint.h>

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

}  // namespace owntexture
