// The own texture of the image drawables: made in the destination under a unique name,
// fed with the matrices the drawable receives, and sent the messages it passes on.
#include "orvane_owntexture_internal.h"
#include "ruv/registry.h"

namespace owntexture {

namespace {

// The drawable refers to its texture by name, so both creation and a delivered matrix end by
// writing that name into the drawable's attribute. No state is kept here: the caller holds the
// texture pointer and name from make and passes them back in, and a null texture yields 0.
bool empty(symbol *s)
{
    return !s || !*s->name;
}

}  // namespace

void show(void *drawable, symbol *name)
{
    tzl_attr_setsym(drawable, gensym("texture"), name);
}

void *make(void *drawable, symbol *dest, int64_t rect_tex, const char *classname, symbol **name)
{
    void *texture = tzl_object_new(gensym("tzl_gl_texture"), dest ? dest : gensym(""));
    if (!texture) {
        tzl_gl_object_error(drawable, "%s: could not create texture", classname);
        *name = gensym("");
        return nullptr;
    }
    *name = symbol_unique();
    tzl_attr_setsym(texture, gensym("name"), *name);
    tzl_attr_setsym(texture, gensym("defaultimage"), gensym("black"));
    tzl_attr_setlong(texture, gensym("rectangle"), (long)rect_tex);
    show(drawable, *name);
    return texture;
}

long matrix(void *drawable, void *texture, symbol *name, const char *classname, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *matrix_name = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    // An object atom needs only a non-null pointer; a number leaves matrix_name null and so fails.
    const bool found = atom_gettype(av) == atomtype_obj
                           ? atom_getobj(av) != nullptr
                           : matrix_name && (empty(matrix_name) || tzl_object_findregistered(matrix_name));
    if (!found) {
        tzl_gl_object_error(drawable, "%s: couldn't get matrix object!", classname);
        return 0;
    }
    // Tested after the lookup, so a bad matrix name is reported even without a texture.
    if (!texture) return 0;
    const long result = (long)tzl_object_method_typed(texture, gensym("tzl_matrix"), ac, av, nullptr);
    show(drawable, name);
    return result;
}

long send(void *texture, long ac, atom *av)
{
    if (!texture || ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    // The selector is dropped: "dim 320 240" arrives as dim with two atoms, and a lone selector
    // passes null arguments.
    return (long)tzl_object_method_typed(texture, atom_getsym(av), ac - 1, ac > 1 ? av + 1 : nullptr,
                                         nullptr);
}

}  // namespace owntexture
