// The render-target interface: the capture textures of a camera or node, their shared
// settings (count, size, type, erase colour, multisampling, destination) and the
// owner's capture list that names them.
#include <stddef.h>

#include <algorithm>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/scene/orvane_glnode_scene.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glmrt.h"

namespace {

// Stays null until tzl_gl_mrt_interface_init has registered the class, and
// tzl_gl_mrt_interface_new returns null while it is.
t_tzl_class *g_mrt_class = nullptr;

using Mrt = t_tzl_gl_mrt_interface;

struct Names {
    symbol *empty, *texture_class, *name, *drawto, *dim, *type, *set_rebuild;
};

const Names &names()
{
    // The initialiser is positional, so its order must match the fields of Names. As a
    // function-local static it runs gensym on the first call, not while the library loads.
    static const Names n = {gensym(""),    gensym("tzl_gl_texture"), gensym("name"),       gensym("drawto"),
                            gensym("dim"), gensym("type"),           gensym("set_rebuild")};
    return n;
}

// gensym gives one symbol per string, so comparing pointers is enough; a null symbol counts as
// empty too.
bool is_empty(symbol *s)
{
    return !s || s == names().empty;
}

using tzl_gl::as_method;

// Null when there is no interface, no owner or no record for the owner, so callers test the result
// before touching the capture list or drawto.
t_ob3d *owner_record(Mrt *x)
{
    return x && x->owner ? static_cast<t_ob3d *>(tzl_ob3d_get(x->owner)) : nullptr;
}

symbol *owner_drawto(Mrt *x)
{
    t_ob3d *r = owner_record(x);
    return r && !is_empty(r->drawto[0]) ? r->drawto[0] : names().empty;
}

// The textures a setting reaches: 0 to capture - 1, at least texture 0.
long reached(Mrt *x)
{
    // With capture 0 this still gives 1, so type and drawto can be set on texture 0 before
    // capturing starts; capture 4 gives textures 0 to 3.
    return std::clamp(x->capture, 1L, (long)TZL_GL_MRT_MAX_TARGETS);
}

// A texture gets a unique name it is found again by; the texture class's own `name`
// attribute registers it where the class has one.
bool texture_rename(tzl_gl_texture *t, symbol *n)
{
    if (!t || is_empty(n)) return false;
    // Where the attribute exists its setter does all the work, and 0 from it means success. The
    // registry code below runs only without it.
    if (tzl_object_attr_get(t, names().name)) return tzl_attr_setsym(t, names().name, n) == 0;
    void *other = tzl_object_findregistered(n);
    if (other == t) return true;
    // The clash is checked before the old name is given up, so a refused rename leaves the texture
    // findable under its previous name.
    if (other) {
        object_error(nullptr, "tzl.gl.mrt: name %s already in use", n->name);
        return false;
    }
    if (tzl_object_findregisteredname(t)) tzl_object_unregister(t);
    return tzl_object_register(t, n) != nullptr;
}

// The caller owns the result and keeps it in a capture slot. A null type leaves whatever type the
// new object starts with. A texture that cannot be named is freed again, since the capture list
// could not refer to it.
tzl_gl_texture *texture_new(symbol *drawto, symbol *type)
{
    auto *t = static_cast<tzl_gl_texture *>(tzl_object_new(names().texture_class, drawto));
    if (!t) return nullptr;
    t->flip = 0;
    if (type) t->type = type;
    if (!texture_rename(t, symbol_unique())) {
        tzl_object_free(t);
        return nullptr;
    }
    return t;
}

void texture_set_type(tzl_gl_texture *t, symbol *type)
{
    if (tzl_object_attr_get(t, names().type)) {
        tzl_attr_setsym(t, names().type, type);
    } else if (t->type != type) {
        // Writing the field directly tells the texture nothing, so set_rebuild is sent, and only
        // when the type really differs.
        t->type = type;
        tzl_object_method(t, names().set_rebuild);
    }
}

void texture_set_dim(tzl_gl_texture *t, long w, long h)
{
    const long d[2] = {w, h};
    tzl_attr_setlong_array(t, names().dim, 2, d);
}

// Entry i of the owner's capture list.
void set_capture_entry(Mrt *x, long i, symbol *s)
{
    if (t_ob3d *r = owner_record(x)) r->capture[i] = s ? s : names().empty;
}

// Slots 1 to 31 follow capture; the owner's capture list names them and counts them,
// and the owner is filed again among its scene graph's capture or draw clients.
void update_targets(Mrt *x)
{
    // Texture 0 is neither made nor freed here; it lives as long as the interface and lends its
    // type to new slots. Going from capture 4 to 2 frees slots 2 and 3 and blanks their entries;
    // going back to 4 makes two new textures with new unique names.
    tzl_gl_texture *first = x->capture_textures[0];
    for (long i = 1; i < TZL_GL_MRT_MAX_TARGETS; ++i) {
        tzl_gl_texture *&slot = x->capture_textures[i];
        if (slot && i >= x->capture) {
            tzl_object_free(slot);
            // The slot is a reference into the array, so this clears the array entry itself; a
            // later pass or the free function would otherwise free the texture twice.
            slot = nullptr;
        } else if (!slot && i < x->capture) {
            slot = texture_new(owner_drawto(x), first ? first->type : nullptr);
        }
        // Runs for every slot, changed or not. If texture_new failed, the name lookup finds a null
        // slot and the entry becomes empty.
        set_capture_entry(x, i, i < x->capture ? tzl_gl_mrt_interface_texture_name(x, i) : names().empty);
    }
    if (first && x->capture > 1) {
        if (x->adapt) {
            // Unset, so that the texture takes its size from the destination again.
            first->width = -1;
            first->height = -1;
        } else {
            // Without adapt, the other targets are given the size of texture 0, so that all of
            // them match.
            for (long i = 1; i < x->capture; ++i)
                if (x->capture_textures[i])
                    texture_set_dim(x->capture_textures[i], first->dim[0], first->dim[1]);
        }
    }
    if (t_ob3d *r = owner_record(x)) {
        atom names_list[TZL_GL_MRT_MAX_TARGETS];
        // Reads entries that the loop above has just written, so it must come after it. With
        // capture 0 nothing is copied and a count of 0 is passed on.
        for (long i = 0; i < x->capture; ++i) atom_setsym(names_list + i, r->capture[i]);
        tzl_ob3d_capture_set(x->owner, nullptr, x->capture, names_list);
        // Written again after the capture call, so that entry 0 ends up naming texture 0 whatever
        // the call left there, even when capture is 0.
        r->capture[0] = tzl_gl_mrt_interface_texture_name(x, 0);
    }
    if (void *root = tzl_gl_scenegraph_get_root_fromptr(x->owner)) tzl_gl_scenegraph_update_materials(root);
}

// ---- Attributes ----

long capture_set(Mrt *x, void *, long ac, atom *av)
{
    void *sg = tzl_gl_scenegraph_getscenegraph_if_exists(owner_drawto(x));
    // Refusals in this setter post an error but return 0 and leave capture as it was.
    if (tzl_gl_scenegraph_pass_count(sg) > 0) {
        object_error(nullptr, "capture cannot be changed when bound to tzl.gl.pass");
        return 0;
    }
    if (ac < 1 || !av) return 0;
    // Negative counts capture nothing; there are 32 slots.
    const long v = std::clamp(atom_getlong(av), 0L, (long)TZL_GL_MRT_MAX_TARGETS);
    // Tested after clamping, and only while the context holds materials; a count equal to the
    // limit is still accepted.
    if (v > TZL_GL_MRT_MAX_WITH_MATERIALS && tzl_gl_scenegraph_material_count(sg) > 0) {
        object_error(nullptr, "when context contains material objects, max capture count is %ld",
                     (long)TZL_GL_MRT_MAX_WITH_MATERIALS);
        return 0;
    }
    // Setting the same count again does no work, so existing textures keep their names and
    // contents.
    if (v != x->capture) {
        x->capture = v;
        update_targets(x);
    }
    return 0;
}

long fsaa_set(Mrt *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->fsaa = atom_getlong(av);
    // Copies the value to the textures in use now. With capture 0 none is touched, and the value
    // waits in the interface until the next prepare_capture.
    tzl_gl_mrt_interface_prepare_capture(x);
    return 0;
}

long dim_get(Mrt *x, void *, long *ac, atom **av)
{
    long d[2] = {0, 0};
    tzl_gl_mrt_interface_get_dim(x, d, d + 1);
    return tzl_gl_attr_answer(d, 2, ac, av);
}

long dim_set(Mrt *x, void *, long ac, atom *av)
{
    // Missing values fall back to 320 by 240, each on its own: one argument of 640 gives 640 by
    // 240.
    const long w = ac > 0 && av ? atom_getlong(av) : 320;
    const long h = ac > 1 && av ? atom_getlong(av + 1) : 240;
    // The lower bound of 1 lets texture 0 be sized while capture is 0.
    for (long i = 0; i < std::max(x->capture, 1L); ++i)
        if (x->capture_textures[i]) texture_set_dim(x->capture_textures[i], w, h);
    return 0;
}

long type_get(Mrt *x, void *, long *ac, atom **av)
{
    symbol *t = x->capture_textures[0] ? x->capture_textures[0]->type : names().empty;
    return tzl_gl_attr_answer(&t, 1, ac, av);
}

long type_set(Mrt *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *t = atom_getsym(av);
    // An empty type is ignored, not passed on, so the textures keep the one they have.
    if (is_empty(t)) return 0;
    for (long i = 0; i < reached(x); ++i)
        if (x->capture_textures[i]) texture_set_type(x->capture_textures[i], t);
    return 0;
}

long erase_color_get(Mrt *x, void *, long *ac, atom **av)
{
    // Opaque black is the answer when there is no texture 0.
    static const float none[4] = {0, 0, 0, 1};
    return tzl_gl_attr_answer(x->capture_textures[0] ? x->capture_textures[0]->erase_color : none, 4, ac, av);
}

long erase_color_set(Mrt *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // Components left out keep these defaults: "1 0.5" gives 1, 0.5, 0 with alpha 1. Values past
    // the fourth are ignored.
    float c[4] = {0, 0, 0, 1};
    for (long i = 0; i < std::min(ac, 4L); ++i) c[i] = (float)atom_getfloat(av + i);
    for (long i = 0; i < std::max(x->capture, 1L); ++i) {
        tzl_gl_texture *t = x->capture_textures[i];
        if (!t) continue;
        std::copy(c, c + 4, t->erase_color);
        // Marks the colour as set explicitly, no longer taken from the context.
        t->erase_color_from_context = 0;
    }
    return 0;
}

long out_name_get(Mrt *x, void *, long *ac, atom **av)
{
    symbol *n = tzl_gl_mrt_interface_texture_name(x, 0);
    return tzl_gl_attr_answer(&n, 1, ac, av);
}

long out_name_set(Mrt *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *n = atom_getsym(av);
    // Rename first, list second: if the name is empty or taken, or there is no texture 0, the
    // owner's list still holds the old name.
    if (!texture_rename(x->capture_textures[0], n)) return TZL_ERR_GENERIC;
    set_capture_entry(x, 0, n);
    return 0;
}

long out_names_get(Mrt *x, void *, long *ac, atom **av)
{
    symbol *list[TZL_GL_MRT_MAX_TARGETS];
    // Counts by capture, so with capture 0 the list is empty although texture 0 exists and
    // out_name still answers its name.
    const long n = std::clamp(x->capture, 0L, (long)TZL_GL_MRT_MAX_TARGETS);
    for (long i = 0; i < n; ++i) list[i] = tzl_gl_mrt_interface_texture_name(x, i);
    return tzl_gl_attr_answer(list, n, ac, av);
}

// Accepts any value and drops it, reporting success.
long readonly_set(Mrt *, void *, long, atom *)
{
    return 0;
}

long drawto_get(Mrt *x, void *, long *ac, atom **av)
{
    // The destination is not stored in the interface; texture 0 is asked for it and stands for all
    // the targets.
    symbol *d = x->capture_textures[0] ? tzl_attr_getsym(x->capture_textures[0], names().drawto) : names().empty;
    return tzl_gl_attr_answer(&d, 1, ac, av);
}

long drawto_set(Mrt *x, void *, long ac, atom *av)
{
    // Called without arguments, this sets the empty destination.
    symbol *d = ac > 0 && av ? atom_getsym(av) : names().empty;
    for (long i = 0; i < reached(x); ++i)
        if (x->capture_textures[i]) tzl_attr_setsym(x->capture_textures[i], names().drawto, d);
    return 0;
}

// ---- Messages ----

void *gettargetnames(Mrt *x, atom *rv)
{
    // The result goes into rv; the return value is null in every case. When there is nothing to
    // list, rv is left as the caller had it.
    t_ob3d *r = owner_record(x);
    if (!r || !rv) return nullptr;
    atom list[TZL_GL_MRT_MAX_TARGETS];
    long n = 0;
    // Stops at the first empty slot, so the list has no gaps: with slots 0, 1 and 3 filled, only
    // the first two names are returned.
    while (n < std::min(x->capture, (long)TZL_GL_MRT_MAX_TARGETS) && x->capture_textures[n]) {
        atom_setsym(list + n, r->capture[n] ? r->capture[n] : names().empty);
        ++n;
    }
    if (n == 0) return nullptr;
    if (atomarray *a = atomarray_new(n, list)) atom_setobj(rv, a);
    return nullptr;
}

void sendoutput(Mrt *x, symbol *, long ac, atom *av)
{
    // The first atom must be a symbol, the message name; the rest become its arguments.
    // "sendoutput foo 1 2" sends foo with 1 and 2 to each captured texture, and to none when
    // capture is 0.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return;
    symbol *msg = atom_getsym(av);
    for (long i = 0; i < std::min(x->capture, (long)TZL_GL_MRT_MAX_TARGETS); ++i)
        if (x->capture_textures[i])
            tzl_object_method_typed(x->capture_textures[i], msg, ac - 1, av + 1, nullptr);
}

// Lets the owner or others reach the C function by message name.
void *prepare_capture(Mrt *x)
{
    tzl_gl_mrt_interface_prepare_capture(x);
    return nullptr;
}

constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;

// Gives the attribute table the byte position of a field inside the object.
#define MRT_OFF(field) ((long)offsetof(t_tzl_gl_mrt_interface, field))

}  // namespace

extern "C" {

long tzl_gl_mrt_interface_init(void)
{
    // A second call is harmless and keeps the class already registered.
    if (g_mrt_class) return 0;
    t_tzl_class *c =
        tzl_class_new("tzl_gl_mrt_interface", as_method(tzl_gl_mrt_interface_new),
                      as_method(tzl_gl_mrt_interface_free), (long)sizeof(Mrt), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // Entries with offset 0 have no field of their own and work through their getter and setter.
    // capture and fsaa have a field but a custom setter, because a change must reach the textures.
    // adapt has neither function; update_targets reads it on its next run.
    const tzl_gl_attr_entry attrs[] = {
        {"capture", "long", kUser, nullptr, as_method(capture_set), MRT_OFF(capture)},
        {"adapt", "long", kUser, nullptr, nullptr, MRT_OFF(adapt)},
        {"fsaa", "long", kUser, nullptr, as_method(fsaa_set), MRT_OFF(fsaa)},
        {"dim", "long", kUser, as_method(dim_get), as_method(dim_set), 0, 2},
        {"type", "symbol", kUser, as_method(type_get), as_method(type_set), 0},
        {"erase_color", "float32", kUser, as_method(erase_color_get), as_method(erase_color_set), 0, 4},
        {"out_name", "symbol", kUser, as_method(out_name_get), as_method(out_name_set), 0},
        {"out_names", "symbol", kUser | TZL_ATTR_READONLY, as_method(out_names_get), as_method(readonly_set),
         0, TZL_GL_MRT_MAX_TARGETS},
        {"drawto", "symbol", kUser, as_method(drawto_get), as_method(drawto_set), 0},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    tzl_class_addmethod(c, as_method(gettargetnames), "gettargetnames", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, as_method(sendoutput), "sendoutput", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, as_method(prepare_capture), "prepare_capture", (long)TZL_METHOD_PRIVATE, 0L);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set only after registration succeeds, so a failed init leaves creation disabled and can be
    // tried again.
    g_mrt_class = c;
    return 0;
}

t_tzl_gl_mrt_interface *tzl_gl_mrt_interface_new(void *owner, symbol *dest_name)
{
    if (!g_mrt_class) return nullptr;
    auto *x = static_cast<Mrt *>(tzl_object_alloc(g_mrt_class));
    if (!x) return nullptr;
    // Must be set before the capture entry is written below, which finds the owner's record
    // through it. The owner is only referred to; the free function does not release it.
    x->owner = owner;
    x->capture = 0;
    x->adapt = 1;
    x->fsaa = 0;
    // Texture 0 is made although capture starts at 0, because the type, dim, erase_color and
    // out_name attributes all work on it.
    x->capture_textures[0] = texture_new(dest_name ? dest_name : names().empty, nullptr);
    if (!x->capture_textures[0]) {
        object_error(nullptr, "tzl.gl.mrt: unable to make a capture texture");
        tzl_object_free(x);
        return nullptr;
    }
    set_capture_entry(x, 0, tzl_gl_mrt_interface_texture_name(x, 0));
    return x;
}

void tzl_gl_mrt_interface_free(t_tzl_gl_mrt_interface *x)
{
    if (!x) return;
    // Walks the whole array, not just the first capture slots, since texture 0 exists even when
    // capture is 0.
    for (tzl_gl_texture *&t : x->capture_textures) {
        if (t) tzl_object_free(t);
        t = nullptr;
    }
}

// Never returns null: a null interface, an index out of range, an empty slot and an unregistered
// texture all give the empty symbol.
symbol *tzl_gl_mrt_interface_texture_name(t_tzl_gl_mrt_interface *x, long i)
{
    if (!x || i < 0 || i >= TZL_GL_MRT_MAX_TARGETS || !x->capture_textures[i]) return names().empty;
    symbol *n = tzl_object_findregisteredname(x->capture_textures[i]);
    return n ? n : names().empty;
}

// Stamps the shared multisampling value on the captured textures. Textures made after fsaa was set
// receive it here, as texture_new does not copy it.
long tzl_gl_mrt_interface_prepare_capture(t_tzl_gl_mrt_interface *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    for (long i = 0; i < std::min(x->capture, (long)TZL_GL_MRT_MAX_TARGETS); ++i)
        if (x->capture_textures[i]) x->capture_textures[i]->fsaa = x->fsaa;
    return 0;
}

// w and h must both point to storage, as they are written every time; without an interface or
// texture 0 they become 0.
void tzl_gl_mrt_interface_get_dim(t_tzl_gl_mrt_interface *x, long *w, long *h)
{
    const tzl_gl_texture *t = x ? x->capture_textures[0] : nullptr;
    *w = t ? t->dim[0] : 0;
    *h = t ? t->dim[1] : 0;
}

}  // extern "C"
