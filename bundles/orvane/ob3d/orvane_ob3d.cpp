// The 3D-object record: construction, attachment, lookup and release, the accessors
// and the attribute handlers with their side effects.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "bundles/orvane/context/tzl_glcontextname.h"
#include "orvane_ob3d_bounds.h"
#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace ob3d_internal {

// Function-local static, so the symbols are made on the first call and the same table is handed
// out afterwards. Handlers can therefore compare symbols by pointer instead of by text.
const Names &names()
{
    // The initialisers are positional: each string fills the member of Names at the same place.
    // Inserting or moving one without the same change in the struct shifts the symbols after it,
    // and the compiler does not notice, since they share one type.
    static const Names n = {
        gensym(""),
        gensym("this_is_the_tzl_class3d"),
        gensym("ob3d_get_offset"),
        gensym("ob3d_get"),
        gensym("getoffset"),
        gensym("gettype"),
        gensym("getsize"),
        gensym("getoffsetcount"),
        gensym("ob3d_ui"),
        gensym("tzl_gl_render"),
        gensym("tzl_gl_camera"),
        gensym("tzl_gl_node"),
        gensym("tzl_gl_context_view"),
        gensym("tzl_anim_node"),
        gensym("name"),
        gensym("target"),
        gensym("set_type"),
        gensym("alphablend"),
        gensym("default"),
        gensym("none"),
        gensym("rebuild_geometry"),
        gensym("mat_diffuse"),
        gensym("color"),
        gensym("gl_color"),
        gensym("blend"),
        gensym("blend_mode"),
        gensym("drawto"),
        gensym("parent"),
        gensym("local"),
        gensym("auto"),
        gensym("scalefactor"),
        gensym("setup"),
        gensym("get_render_ptr"),
        gensym("lighting_enable"),
        gensym("auto_material"),
        gensym("fog"),
        gensym("#P"),
        gensym("register"),
        gensym("enable"),
        gensym("tzl_matrix"),
        gensym("getcontextview"),
        gensym("get_root_owner"),
    };
    return n;
}

}  // namespace ob3d_internal

using ob3d_internal::names;

namespace {

t_ob3d *rec(void *p)
{
    return static_cast<t_ob3d *>(p);
}

// Null and the empty symbol both count as no name, so callers need no null test of their own
// before asking.
bool is_empty(symbol *s)
{
    return !s || s == names().empty;
}

// The answer a lookup of a missing method gets, fetched once.
method missing_method()
{
    static method m = tzl_object_getmethod(nullptr, nullptr);
    return m;
}

// The class descriptor is published as if it were a method: the pointer found under the finder
// name is the descriptor itself and is cast, not called. Null and the missing-method answer both
// mean that x is not a 3D object.
t_tzl_class3d *class3d_of(void *x)
{
    if (!x) return nullptr;
    method m = tzl_object_getmethod(x, names().finder);
    return !m || m == missing_method() ? nullptr : reinterpret_cast<t_tzl_class3d *>(m);
}

// The object holds a pointer to its record at a byte offset that the class descriptor gives.
// Offset 0 means the class has no such place. The result is also null before tzl_ob3d_set has
// stored a record and after tzl_ob3d_free has cleared it, so handlers test it first.
t_ob3d *record_of(void *x)
{
    t_tzl_class3d *c = class3d_of(x);
    if (!c || !c->offset) return nullptr;
    return *reinterpret_cast<t_ob3d **>(static_cast<char *>(x) + c->offset);
}

// One counter shared by the records of the whole process. ob3d_aabb_store advances it and
// tzl_ob3d_aabb_epoch reads it.
std::atomic<uint64_t> &aabb_epoch()
{
    static std::atomic<uint64_t> epoch{0};
    return epoch;
}

void touch(void *x, symbol *attr)
{
    // The attribute's readers learn of the change.
    if (x) tzl_object_notify(x, attr, nullptr);
}

// A blend name with its source and destination factor codes. The table is searched both ways, by
// name and by pair, so names and pairs must both stay unique or the two blend handlers would stop
// agreeing.
struct BlendName {
    const char *name;
    long src, dst;
};
constexpr BlendName kBlendNames[] = {
    {"add", 1, 1},    {"alphablend", 6, 7}, {"multiply", 2, 0},  {"coloradd", 3, 1},
    {"screen", 4, 1}, {"alphaadd", 6, 1},   {"exclusion", 4, 5}, {"colorblend", 3, 4},
};

// A pair outside the table gives the empty symbol: 6, 7 gives alphablend, while 6, 6 has no name.
symbol *blend_name_of(long src, long dst)
{
    for (const BlendName &b : kBlendNames)
        if (b.src == src && b.dst == dst) return gensym(b.name);
    return names().empty;
}

// Compares the text, not the symbol pointer, because the table holds plain strings. Null and
// unknown names give null.
const BlendName *blend_pair_of(symbol *name)
{
    for (const BlendName &b : kBlendNames)
        if (name && !strcmp(name->name, b.name)) return &b;
    return nullptr;
}

void set_identity(float *m)
{
    // The diagonal of a 4x4 matrix lies at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.f : 0.f;
}

void set4(float *d, float a, float b, float c, float e)
{
    d[0] = a, d[1] = b, d[2] = c, d[3] = e;
}

// Relies on a record zeroed by calloc: fields not written here are meant to start at 0 or null. It
// leaves class3d and owner alone, which tzl_ob3d_set has filled in by then.
void write_defaults(t_ob3d *r)
{
    symbol *e = names().empty;
    r->enable = 1;
    r->dest_dim[0] = r->dest_dim[1] = 1;
    set_identity(r->world_transform);
    set4(r->color, 0.5f, 0.5f, 0.5f, 1);
    set4(r->aux_color, 1, 1, 1, 1);
    r->point_size = r->line_width = 1;
    // The pair and the name must describe the same mode: 6, 7 is alphablend in kBlendNames. With a
    // mismatch, the blend handlers would start from a state they otherwise keep in step.
    r->blend_mode[0] = 6, r->blend_mode[1] = 7;
    r->blend = names().alphablend;
    r->shadow_caster = r->two_sided = 1;
    set4(r->tex_plane_s, 1, 0, 0, 0);
    set4(r->tex_plane_t, 0, 1, 0, 0);
    r->texzoom[0] = r->texzoom[1] = 0.5f;
    r->auto_material = 1;
    r->shininess = 10;
    set4(r->mat_ambient, 0.5f, 0.5f, 0.5f, 1);
    set4(r->mat_diffuse, 0.5f, 0.5f, 0.5f, 1);
    set4(r->mat_specular, 0.5f, 0.5f, 0.5f, 1);
    set4(r->mat_emission, 0, 0, 0, 1);
    r->depth_enable = r->depth_write = 1;
    // Laid out as the fog handlers read it: colour 0.5 0.5 0.5 0, density 1, range 1 to 100.
    const float fog[7] = {0.5f, 0.5f, 0.5f, 0, 1, 1, 100};
    memcpy(r->fog_params, fog, sizeof fog);
    r->camera[2] = 2;
    r->up[1] = 1;
    r->lens_angle = 45, r->near_clip = 0.1f, r->far_clip = 100;
    set4(r->light_global_ambient, 0, 0, 0, 1);
    set4(r->light_ambient, 0, 0, 0, 1);
    set4(r->light_diffuse, 1, 1, 1, 1);
    set4(r->light_specular, 1, 1, 1, 1);
    set4(r->light_position, 1, 1, 1, 0);
    r->automatic = 1;
    r->shader = r->material = e;
    // The name arrays hold the empty symbol rather than null, so entries can be handed out as
    // symbols and compared directly.
    for (int i = 0; i < TZL_OB3D_MAX_NAMES; ++i) r->capture[i] = r->texture[i] = r->drawto[i] = e;
    const float b[6] = {-1, -1, -1, 1, 1, 1};
    memcpy(r->bounds, b, sizeof b);
    r->drawto_count = 1;
    r->name = r->render_sym = r->node_name = r->requested_node_name = e;
    r->animmode = names().parent;
    r->rotate_order = names().autos;
    r->apply_transform = 1;
    r->matfile = e;
    r->shading = 1;
    r->filterclass = names().deflt;
    set_identity(r->last_modelview);
    set_identity(r->last_projection);
}

// The scene graph hangs on the thing field of the render symbol. The address of that field is
// returned, not its value, so the scene graph functions can work on the slot itself. An empty name
// has no slot.
void **slot_of(symbol *render_sym)
{
    return is_empty(render_sym) ? nullptr : &render_sym->thing;
}

// An empty slot is passed on too, unlike in leave_scenegraph. The function is tested before the
// call, so a record also works where no scene graph implementation is present.
void enter_scenegraph(t_ob3d *r, symbol *render_sym)
{
    if (void **slot = slot_of(render_sym); slot && tzl_gl_scenegraph_enter) tzl_gl_scenegraph_enter(r, slot);
}

void leave_scenegraph(t_ob3d *r, symbol *render_sym)
{
    void **slot = slot_of(render_sym);
    if (slot && *slot && tzl_gl_scenegraph_leave) tzl_gl_scenegraph_leave(r, slot);
}

// Reads float values of the record into atoms: count values from `from`.
long floats_get(const float *from, long count, long *ac, atom **av)
{
    // Two calling styles: with a null *av the array is allocated here and takes all count values;
    // with an array supplied, *ac is its capacity and limits the copy. Four colour values asked
    // for with room for 2 write 2 and set *ac to 2.
    if (!ac || !av) return TZL_OB3D_ERR_INVALID_PTR;
    if (!*av) {
        *av = static_cast<atom *>(tzl_getbytes(count * (long)sizeof(atom)));
        if (!*av) return TZL_OB3D_ERR_OUT_OF_MEM;
    } else {
        count = std::min(count, *ac);
    }
    for (long i = 0; i < count; ++i) atom_setfloat(*av + i, from[i]);
    *ac = count;
    return 0;
}

// Writes no more than max values and leaves the elements beyond ac as they were. Callers that want
// missing values to be 0 must therefore clear the target first.
void floats_set(float *to, long max, long ac, atom *av)
{
    for (long i = 0; i < std::min(ac, max); ++i) to[i] = (float)atom_getfloat(av + i);
}

// Parts of the fog parameters: colour 0-3, density 4, range 5-6.
long fog_part_get(void *x, long first, long count, long *ac, atom **av)
{
    t_ob3d *r = record_of(x);
    return r ? floats_get(r->fog_params + first, count, ac, av) : TZL_OB3D_ERR_GENERIC;
}

long fog_part_set(void *x, long first, long count, long ac, atom *av)
{
    // An object without a record is ignored and still reports success. Fewer values than the part
    // holds change only its first ones: one value for the range writes index 5 and keeps index 6.
    if (t_ob3d *r = record_of(x); r && av) floats_set(r->fog_params + first, count, ac, av);
    return 0;
}

}  // namespace

extern "C" {

// ---- Lookup and construction ----

t_tzl_class3d *tzl_ob3d_class3d(void *x)
{
    return class3d_of(x);
}

long tzl_ob3d_get_offset(void *x)
{
    t_tzl_class3d *c = class3d_of(x);
    return c ? (long)c->offset : 0;
}

// Asks the object itself for the offset through its own method, where record_of goes through the
// class descriptor. An offset of 0 means there is no record pointer to read.
void *tzl_ob3d_get(void *x)
{
    if (!x) return nullptr;
    method m = tzl_object_getmethod(x, names().get_offset);
    if (!m || m == missing_method()) return nullptr;
    const long offset = reinterpret_cast<long (*)(void *)>(m)(x);
    return offset ? *reinterpret_cast<void **>(static_cast<char *>(x) + offset) : nullptr;
}

void *tzl_ob3d_get_ob3d(void *x)
{
    return record_of(x);
}

// Ties record and object together in both directions: the object gets the pointer, the record gets
// its owner and class descriptor. On an error nothing is stored in the object, so the record still
// belongs to the caller, which has to free it.
long tzl_ob3d_set(void *x, void *ob3d)
{
    t_ob3d *r = rec(ob3d);
    if (!x || !r) return TZL_OB3D_ERR_INVALID_PTR;
    t_tzl_class3d *c = class3d_of(x);
    if (!c || !c->offset) {
        r->class3d = nullptr;
        return TZL_OB3D_ERR_GENERIC;
    }
    r->class3d = c;
    // Called before the object's record pointer changes, as in tzl_ob3d_free, so that the drawing
    // side does not go on working with a record found earlier.
    ob3d_draw::forget_records();
    *reinterpret_cast<t_ob3d **>(static_cast<char *>(x) + c->offset) = r;
    r->owner = x;
    return 0;
}

// Returns x on every path, so the result does not tell whether a record was made. If allocation or
// tzl_ob3d_set fails, x is left without a new record.
void *tzl_ob3d_new(void *x, symbol *dest_name)
{
    if (!x) return x;
    auto *r = static_cast<t_ob3d *>(calloc(1, sizeof(t_ob3d)));
    if (!r) return x;
    if (tzl_ob3d_set(x, r)) {
        free(r);
        return x;
    }
    // Must come after the record is tied to x and before the attribute writes below: those
    // handlers find the record through x, and later defaults would wipe the name and destination
    // they set.
    write_defaults(r);
    symbol *cls = tzl_object_classname(x);
    // The animation node is made only if its class is registered, so own_node can stay null and
    // each user of it has to test for that.
    if (tzl_class_findbyname(names().anim_node)) r->own_node = tzl_object_new(names().anim_node);
    if (r->own_node) r->node_name = tzl_attr_getsym(r->own_node, names().name);
    // The patcher is read from the key symbol's thing at this moment and kept, so construction has
    // to happen while that symbol is bound.
    r->patcher = names().patcher_key->thing;
    method ui = tzl_object_getmethod(x, names().ob3d_ui);
    r->ui = ui && ui != missing_method();
    if (is_empty(dest_name)) {
        // Without a destination the object waits on the free list and is marked as having an
        // implicit context. A render object is kept off that list, and tzl_ob3d_enable_set makes
        // the same exception.
        if (cls == names().render) {
            r->implicit_context = 0;
        } else {
            tzl_gl_ob3d_freelist_append(x);
            r->implicit_context = 1;
        }
    } else {
        // Goes through the attribute instead of the field, since a new destination also means
        // joining a scene graph and choosing a render symbol.
        tzl_attr_setsym(x, names().drawto, dest_name);
        r->implicit_context = 0;
    }
    // A unique name is given through the attribute, so that it is registered as well. It has to
    // precede the target assignment below, which reads r->name.
    tzl_attr_setsym(x, names().name, symbol_unique());
    r->animmode = cls == names().camera_class ? names().local : names().parent;
    if (r->own_node) {
        tzl_attr_setsym(r->own_node, names().target, r->name);
        atom a;
        atom_setsym(&a, cls);
        tzl_object_method(r->own_node, names().set_type, (void *)1L, &a);
    }
    return x;
}

// Takes the record apart while its names are still readable, then frees it. The object's pointer
// is cleared at the end, so a second call finds no record and only touches the free list.
void tzl_ob3d_free(void *x)
{
    t_ob3d *r = record_of(x);
    if (r) {
        if (tzl_object_classname(x) == names().node_class && tzl_gl_scenegraph_node_release)
            if (void **slot = slot_of(r->name); slot && *slot) tzl_gl_scenegraph_node_release(slot);
        if (r->own_node) tzl_object_free(r->own_node);
        // The internal material an import made is the drawable's own.
        if (r->internal_material) tzl_object_free(r->internal_material);
        r->internal_material = nullptr;
        // Starts at 1 because the scene graph of the first destination is kept in render_sym and
        // is left separately after the loop.
        for (long i = 1; i < std::min(r->drawto_count, (long)TZL_OB3D_MAX_NAMES); ++i)
            if (!is_empty(r->drawto[i]))
                leave_scenegraph(r, tzl_gl_scenegraph_getscenegraph_sym(r->drawto[i]));
        leave_scenegraph(r, r->render_sym);
        // Unregisters only if the name still leads to x, so a registration held by another object
        // under that name is not removed.
        if (!is_empty(r->name) && tzl_object_findregistered(r->name) == x) tzl_object_unregister(x);
        // Saved before the record is freed, because the offset is still needed afterwards to clear
        // the pointer in x.
        t_tzl_class3d *c = r->class3d;
        ob3d_draw::forget_records();
        free(r);
        if (c) *reinterpret_cast<t_ob3d **>(static_cast<char *>(x) + c->offset) = nullptr;
    }
    tzl_gl_ob3d_freelist_remove(x);
}

// Takes the name over from the attribute before attaching the box to it. Without a box, or if the
// attachment gives nothing, x itself is returned; null means that x has no record.
void *tzl_ob3d_attach(void *x, void *box, void *outlet)
{
    t_ob3d *r = record_of(x);
    if (!r) return nullptr;
    r->name = tzl_attr_getsym(x, names().name);
    void *got = box ? tzl_object_attach(r->name, box) : nullptr;
    r->outlet = outlet;
    r->box = box;
    return got ? got : x;
}

// 0 means the context is set up and GL work may follow, as tzl_ob3d_dest_name_set checks. Having
// no render object counts as an error.
long tzl_ob3d_set_context(void *x)
{
    void *render = x ? tzl_object_method(x, names().get_render_ptr) : nullptr;
    return render ? (long)(intptr_t)tzl_object_method(render, names().setup) : TZL_OB3D_ERR_GENERIC;
}

// What the first destination name refers to decides the route: a context view is the answer
// itself, a node leads through its root's destination, and a matrix leads through the render
// object. Anything else gives null.
void *tzl_ob3d_get_contextview(void *x)
{
    t_ob3d *r = record_of(x);
    if (!r || is_empty(r->drawto[0])) return nullptr;
    void *o = tzl_object_findregistered(r->drawto[0]);
    if (!o) return nullptr;
    symbol *kind = tzl_object_classname(o);
    // Passes on only objects whose class is the context view, so callers do not receive some other
    // object registered under the name.
    auto as_view = [](void *v) { return v && tzl_object_classname(v) == names().context_view ? v : nullptr; };
    if (kind == names().context_view) return o;
    if (kind == names().node_class) {
        // A sub-scene draws into the view of its root's context.
        void *sg = ob3d_get_scenegraph(r);
        void *root = sg ? tzl_object_method(sg, names().get_root_owner) : nullptr;
        symbol *context = root ? tzl_attr_getsym(root, names().drawto) : nullptr;
        return is_empty(context) ? nullptr : as_view(tzl_object_findregistered(context));
    }
    if (kind == names().matrix_class) {
        // A matrix is drawn offscreen through its render object's own view.
        return r->render_ptr ? as_view(tzl_object_method(r->render_ptr, names().getcontextview)) : nullptr;
    }
    return nullptr;
}

// Expects the record, not the object. The slot is read anew on each call, so the result is null
// until a scene graph has been put there.
void *ob3d_get_scenegraph(void *ob3d)
{
    t_ob3d *r = rec(ob3d);
    void **slot = r ? slot_of(r->render_sym) : nullptr;
    return slot ? *slot : nullptr;
}

// Both tests are needed: capture_set with no arguments sets the count to 0 but leaves the old
// names in place, while a count of 1 with an empty first name captures nothing.
long ob3d_is_capturing(void *ob3d)
{
    t_ob3d *r = rec(ob3d);
    return r && !is_empty(r->capture[0]) && r->capture_count > 0;
}

// n counts from 1: n = 1 gives capture[0], and 0 or a number above TZL_OB3D_MAX_NAMES gives the
// empty symbol.
symbol *tzl_ob3d_gettarget(void *ob3d, long n)
{
    t_ob3d *r = rec(ob3d);
    if (!r || n < 1 || n > TZL_OB3D_MAX_NAMES) return names().empty;
    return r->capture[n - 1] ? r->capture[n - 1] : names().empty;
}

// ---- Accessors ----

void *ob3d_tzlob_get(void *o)
{
    // These accessors take the record itself, as record_of returns it, not the object that owns
    // it. Null gives null or 0, so a failed lookup can be passed straight in.
    return o ? rec(o)->owner : nullptr;
}
void *ob3d_patcher_get(void *o)
{
    return o ? rec(o)->patcher : nullptr;
}
long ob3d_auto_get(void *o)
{
    return o ? rec(o)->automatic : 0;
}
long ob3d_enable_get(void *o)
{
    return o ? rec(o)->enable : 0;
}
long ob3d_ui_get(void *o)
{
    return o ? rec(o)->ui : 0;
}
void *ob3d_outlet_get(void *o)
{
    return o ? rec(o)->outlet : nullptr;
}
long ob3d_dirty_get(void *o)
{
    return o ? rec(o)->dirty : 0;
}
void *ob3d_render_ptr_get(void *o)
{
    return o ? rec(o)->render_ptr : nullptr;
}
long ob3d_texture_count(void *o)
{
    return o ? rec(o)->texture_count : 0;
}

// Marking the record dirty also clears gl_error_primed; writing 0 leaves that flag as it is.
void ob3d_dirty_set(void *o, long value)
{
    if (!o) return;
    rec(o)->dirty = value;
    if (value) rec(o)->gl_error_primed = 0;
}

void ob3d_dest_dim_set(void *o, long width, long height)
{
    if (o) rec(o)->dest_dim[0] = width, rec(o)->dest_dim[1] = height;
}

// Either output pointer may be null. Without a record neither output is written, so the caller
// should give them starting values.
void ob3d_dest_dim_get(void *o, long *width, long *height)
{
    if (!o) return;
    if (width) *width = rec(o)->dest_dim[0];
    if (height) *height = rec(o)->dest_dim[1];
}

void ob3d_render_ptr_set(void *o, void *render)
{
    if (o) rec(o)->render_ptr = render;
}

// Reads exactly four floats. The diffuse material colour follows the drawing colour here just as
// in tzl_ob3d_attr_color_set, and its readers are told through the owner.
void ob3d_set_color(void *o, float *color)
{
    if (!o || !color) return;
    memcpy(rec(o)->color, color, 4 * sizeof(float));
    memcpy(rec(o)->mat_diffuse, color, 4 * sizeof(float));
    touch(rec(o)->owner, names().mat_diffuse);
}

void ob3d_get_color(void *o, float *color)
{
    if (o && color) memcpy(color, rec(o)->color, 4 * sizeof(float));
}

// ---- Private methods ----

long tzl_ob3d_ui(void *x, void *a, void *b)
{
    if (t_ob3d *r = record_of(x)) {
        // Stored before the call, so the object's own handler can also find both arguments in the
        // record.
        r->ui_args[0] = a, r->ui_args[1] = b;
        tzl_object_method(x, names().ob3d_ui, a, b);
    }
    return 0;
}

// The lookup may give null, which ob3d_render_ptr_set ignores, so an object without a record is
// quietly skipped.
long tzl_ob3d_renderer_set(void *x, void *render)
{
    ob3d_render_ptr_set(record_of(x), render);
    return 0;
}

void *tzl_ob3d_renderer_get(void *x)
{
    return ob3d_render_ptr_get(record_of(x));
}

long tzl_ob3d_get_chunk(void *x, void **chunk)
{
    t_ob3d *r = record_of(x);
    if (!r) return TZL_OB3D_ERR_GENERIC;
    if (chunk) *chunk = r->chunk;
    return 0;
}

void *tzl_ob3d_getpatcher(void *x)
{
    return ob3d_patcher_get(record_of(x));
}

long tzl_ob3d_calcbounds(void *x, void *chunk, void *cache)
{
    t_ob3d *r = record_of(x);
    if (!r) return TZL_OB3D_ERR_INVALID_PTR;
    // Classes with this flag keep whatever bounds they have. The class3d pointer can be used
    // untested, because tzl_ob3d_set fills it in before the object gets its record pointer.
    if (r->class3d->flags & TZL_OB3D_NO_BOUNDS) return 0;
    // Without geometry the box is the unit cube around the origin; geometry without a
    // finite position leaves the box as it was.
    float b[6] = {-1, -1, -1, 1, 1, 1};
    if ((chunk || cache) && !ob3d_bounds::of_geometry(chunk, cache, b)) return 0;
    // bounds_changed is raised only together with a stored box; the early returns above leave both
    // untouched.
    memcpy(r->bounds, b, sizeof b);
    r->bounds_changed = 1;
    return 0;
}

long tzl_ob3d_tzl_gl_texture(void *x, symbol *, long ac, atom *av)
{
    if (record_of(x)) tzl_ob3d_texture_set(x, nullptr, ac, av);
    return 0;
}

// ---- Attribute handlers ----

long tzl_ob3d_attr_offset_get(void *x, void *attr, long *ac, atom **av)
{
    if (!x || !attr) return TZL_OB3D_ERR_INVALID_PTR;
    t_ob3d *r = record_of(x);
    // The attribute's offset is applied to the record instead of the object, since that is where
    // the values live. The same holds for the setter below.
    return r ? tzl_attr_offset_get_at(r, attr, ac, av) : TZL_OB3D_ERR_GENERIC;
}

long tzl_ob3d_attr_offset_set(void *x, void *attr, long ac, atom *av)
{
    if (!x || !attr) return TZL_OB3D_ERR_INVALID_PTR;
    t_ob3d *r = record_of(x);
    return r ? tzl_attr_offset_set_at(r, attr, ac, av) : TZL_OB3D_ERR_GENERIC;
}

long tzl_ob3d_attr_offset_array_get(void *x, void *attr, long *ac, atom **av)
{
    return tzl_ob3d_attr_offset_get(x, attr, ac, av);
}

// Stores the given values first and, for attributes of fixed length, stores again with zeros
// behind them. Two values for a four-element attribute are first written as a b, then as a b 0 0.
// With no values it passes straight through.
long tzl_ob3d_attr_offset_array_set(void *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av) return tzl_ob3d_attr_offset_set(x, attr, ac, av);
    const long err = tzl_ob3d_attr_offset_set(x, attr, ac, av);
    // A failed first store ends here, so the padded one is not tried.
    if (err) return err;
    // Without a count field the elements after the given ones are cleared.
    if (!tzl_object_method(attr, names().getoffsetcount)) {
        const long max = (long)(intptr_t)tzl_object_method(attr, names().getsize);
        if (ac < max) {
            std::vector<atom> zeros((size_t)max);
            for (long i = 0; i < max; ++i)
                if (i < ac)
                    zeros[(size_t)i] = av[i];
                else
                    atom_setlong(&zeros[(size_t)i], 0);
            return tzl_ob3d_attr_offset_set(x, attr, max, zeros.data());
        }
    }
    return 0;
}

// Moves the object between scene graphs. The first name is the main destination, with render_sym,
// context and free list tied to it; the others only join or leave scene graphs. Names beyond
// TZL_OB3D_MAX_NAMES are ignored.
long tzl_ob3d_dest_name_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    const long count = std::clamp(ac, 1L, (long)TZL_OB3D_MAX_NAMES);
    // Every name must make a render symbol before anything changes.
    symbol *given[TZL_OB3D_MAX_NAMES];
    for (long i = 0; i < count; ++i) {
        given[i] = atom_getsym(av + i);
        if (!is_empty(given[i]) && !tzl_gl_scenegraph_getscenegraph_sym(given[i]))
            return TZL_OB3D_ERR_GENERIC;
    }
    symbol *n = given[0];
    if (n != r->drawto[0]) {
        // An object with no destination may be waiting on the free list, and has to come off
        // before it gets a new one.
        if (is_empty(r->drawto[0])) tzl_gl_ob3d_freelist_remove(x);
        if (!is_empty(r->render_sym)) {
            // Sent while drawto and render_sym still hold the old destination, and only if its
            // context could be set up, so the object can release what belongs to that context.
            if (tzl_ob3d_set_context(x) == 0) tzl_object_method(x, gensym("dest_closing"));
            leave_scenegraph(r, r->render_sym);
        }
        r->drawto[0] = n;
        // The internal material has to draw to the same place as the drawable that owns it.
        if (r->internal_material) tzl_attr_setsym(r->internal_material, names().drawto, n);
        // The new key is stored only after the old scene graph has been left, since leaving needs
        // the old render_sym, and before entering, which needs the new one.
        symbol *key = tzl_gl_scenegraph_getscenegraph_sym(n);
        r->render_sym = key ? key : names().empty;
        r->dirty = 1;
        r->gl_error_primed = 0;
        tzl_object_method(x, gensym("render_ptr"), nullptr);
        if (!is_empty(n)) {
            r->implicit_context = 0;
            enter_scenegraph(r, r->render_sym);
        } else if (r->enable) {
            // A disabled object stays off the free list; tzl_ob3d_enable_set adds it when it is
            // switched on without a destination.
            r->implicit_context = 1;
            tzl_gl_ob3d_freelist_append(x);
        }
    }
    for (long i = 1; i < count; ++i) {
        if (given[i] == r->drawto[i]) continue;
        // drawto[0] is already the new name here. Changing a, b to b, a enters b as the main
        // destination first; the old b in second place must then not be left, or the object would
        // drop out of the graph it has just joined.
        if (!is_empty(r->drawto[i]) && r->drawto[i] != r->drawto[0])
            leave_scenegraph(r, tzl_gl_scenegraph_getscenegraph_sym(r->drawto[i]));
        if (!is_empty(given[i])) enter_scenegraph(r, tzl_gl_scenegraph_getscenegraph_sym(given[i]));
        r->drawto[i] = given[i];
    }
    r->drawto_count = count;
    // Names dropped from the end are left and emptied. Going from a, b to b alone, the old second
    // entry equals the new main one, so it is emptied without leaving.
    for (long i = count; i < TZL_OB3D_MAX_NAMES; ++i) {
        if (!is_empty(r->drawto[i]) && r->drawto[i] != r->drawto[0])
            leave_scenegraph(r, tzl_gl_scenegraph_getscenegraph_sym(r->drawto[i]));
        r->drawto[i] = names().empty;
    }
    return 0;
}

long tzl_ob3d_layer_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    const long layer = atom_getlong(av);
    // The scene graph is marked only when the layer really differs, so repeating a value costs no
    // new ordering.
    if (layer != r->layer && tzl_gl_scenegraph_dirty)
        if (void **slot = slot_of(r->render_sym)) tzl_gl_scenegraph_dirty(slot);
    r->layer = layer;
    return 0;
}

// Switching on puts an object without a destination on the free list; switching off takes it out.
// An unchanged value returns early, which avoids a second append.
long tzl_ob3d_enable_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    const long on = atom_getlong(av);
    if (on == r->enable) return 0;
    r->enable = on;
    if (on) {
        if (tzl_object_classname(x) != names().render && is_empty(r->drawto[0])) {
            tzl_gl_ob3d_freelist_append(x);
            r->implicit_context = 1;
        }
    } else {
        tzl_gl_ob3d_freelist_remove(x);
    }
    return 0;
}

long tzl_ob3d_filterclass_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    // Having no argument or an empty name selects the default filter class, so the field does not
    // become empty.
    symbol *s = ac > 0 && av ? atom_getsym(av) : names().empty;
    r->filterclass = is_empty(s) ? names().deflt : s;
    return 0;
}

long tzl_ob3d_camera_attr_set(void *x, void *attr, long ac, atom *av)
{
    return tzl_ob3d_attr_offset_array_set(x, attr, ac, av);
}

// Transform values are not kept in the record. They are read from the animation node under the
// attribute's own name, at most four floats.
long tzl_ob3d_transform_attr_get(void *x, void *attr, long *ac, atom **av)
{
    t_ob3d *r = record_of(x);
    if (!r || !attr || !ac || !av) return TZL_OB3D_ERR_INVALID_PTR;
    void *node = r->own_node;
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, gensym("getname")));
    float v[4] = {0, 0, 0, 0};
    const long n = node ? tzl_attr_getfloat_array(node, name, 4, v) : 0;
    return floats_get(v, n, ac, av);
}

long tzl_ob3d_transform_attr_set(void *x, void *attr, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || !attr || ac < 1 || !av || !r->own_node) return 0;
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, gensym("getname")));
    float v[4];
    // The buffer holds four floats, so further values are dropped. The node gets only as many as
    // were given.
    const long n = std::min(ac, 4L);
    floats_set(v, 4, n, av);
    return tzl_attr_setfloat_array(r->own_node, name, n, v);
}

long tzl_ob3d_rotatexyz_set(void *x, void *attr, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    // With no render object yet the change is also marked as pending; the value itself still goes
    // to the node at once.
    if (r && !r->render_ptr) r->rotatexyz_pending = 1;
    return tzl_ob3d_transform_attr_set(x, attr, ac, av);
}

long tzl_ob3d_attr_color_get(void *x, void *, long *ac, atom **av)
{
    t_ob3d *r = record_of(x);
    return r ? floats_get(r->color, 4, ac, av) : TZL_OB3D_ERR_GENERIC;
}

// Sets the drawing colour and the diffuse material colour together, then notifies the readers of
// all three attributes that show it. Components not given become 0 rather than keeping their old
// value.
long tzl_ob3d_attr_color_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    float c[4] = {0, 0, 0, 0};
    floats_set(c, 4, ac, av);
    memcpy(r->color, c, sizeof c);
    memcpy(r->mat_diffuse, c, sizeof c);
    touch(x, names().mat_diffuse);
    touch(x, names().color);
    touch(x, names().gl_color);
    return 0;
}

long tzl_ob3d_attr_gl_color_set(void *x, void *attr, long ac, atom *av)
{
    return tzl_ob3d_attr_color_set(x, attr, ac, av);
}

// Keeps the pair and the name in step with tzl_ob3d_blend_set, each setting the other's attribute
// only on a difference, which ends the exchange. From alphablend, 1 1 stores the pair and sets
// blend to add; the other handler finds the pair already 1, 1 and stops. A single value changes
// only the source.
long tzl_ob3d_blend_mode_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    r->blend_mode[0] = atom_getlong(av);
    if (ac > 1) r->blend_mode[1] = atom_getlong(av + 1);
    symbol *name = blend_name_of(r->blend_mode[0], r->blend_mode[1]);
    if (name != r->blend) tzl_attr_setsym(x, names().blend, name);
    return 0;
}

long tzl_ob3d_blend_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    const BlendName *b = blend_pair_of(atom_getsym(av));
    // Must be stored before the pair is set below: the pair's handler compares its name with this
    // field and would otherwise set blend again. An unknown name empties blend and keeps the
    // current pair.
    r->blend = b ? gensym(b->name) : names().empty;
    if (b && (b->src != r->blend_mode[0] || b->dst != r->blend_mode[1])) {
        const long pair[2] = {b->src, b->dst};
        tzl_attr_setlong_array(x, names().blend_mode, 2, pair);
    }
    return 0;
}

long tzl_ob3d_attr_fog_color_get(void *x, void *, long *ac, atom **av)
{
    return fog_part_get(x, 0, 4, ac, av);
}

long tzl_ob3d_attr_fog_color_set(void *x, void *, long ac, atom *av)
{
    return fog_part_set(x, 0, 4, ac, av);
}

long tzl_ob3d_attr_fog_range_get(void *x, void *, long *ac, atom **av)
{
    return fog_part_get(x, 5, 2, ac, av);
}

long tzl_ob3d_attr_fog_range_set(void *x, void *, long ac, atom *av)
{
    return fog_part_set(x, 5, 2, ac, av);
}

long tzl_ob3d_attr_fog_density_get(void *x, void *, long *ac, atom **av)
{
    return fog_part_get(x, 4, 1, ac, av);
}

long tzl_ob3d_attr_fog_density_set(void *x, void *, long ac, atom *av)
{
    return fog_part_set(x, 4, 1, ac, av);
}

// The file name is stored in any case, but the import runs only for a non-empty name and where an
// importer is present.
long tzl_ob3d_setattr_matfile(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    r->matfile = ac > 0 && av ? atom_getsym(av) : names().empty;
    if (!is_empty(r->matfile) && tzl_ob3d_import_material) {
        atom a;
        atom_setsym(&a, r->matfile);
        tzl_ob3d_import_material(x, gensym("import_material"), 1, &a);
    }
    return 0;
}

long tzl_ob3d_texture_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 0 || (ac > 0 && !av)) return 0;
    const long count = std::min(ac, (long)TZL_OB3D_MAX_NAMES);
    const bool textured = count > 0 && !is_empty(atom_getsym(av)) && atom_getsym(av) != names().none;
    // Compared before texture_count is overwritten. Together with textured it decides on the
    // rebuild: replacing a single texture by none keeps the count at 1 and rebuilds nothing, while
    // no arguments at all change it to 0 and do.
    const bool changed = count != r->texture_count;
    for (long i = 0; i < count; ++i) r->texture[i] = atom_getsym(av + i);
    r->texture_count = count;
    // Names and texture_count are already new when the object rebuilds, but texturecount still
    // holds the previous number until the call returns.
    if (textured || changed) tzl_object_method(x, names().rebuild_geometry);
    r->texturecount = count;
    return 0;
}

long tzl_ob3d_capture_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 0 || (ac > 0 && !av)) return 0;
    const long count = std::min(ac, (long)TZL_OB3D_MAX_NAMES);
    for (long i = 0; i < count; ++i) r->capture[i] = atom_getsym(av + i);
    // Names and count have to be in place before the object is entered again, because they are
    // what ob3d_is_capturing judges by. A count of 0 ends capturing.
    r->capture_count = count;
    // The scene graph files the drawable again between its capture and draw clients.
    enter_scenegraph(r, r->render_sym);
    return 0;
}

// Stores the changed parameter first, since both planes are then computed from rotation, zoom and
// anchor as the record holds them. Rotation is in radians. With rotation 0 and zoom 0.5, 0.5 * 1 /
// 0.5 gives the planes 1 0 0 and 0 1 0, the same as the defaults. The third elements are not
// touched.
long tzl_ob3d_texgenparam_set(void *x, void *attr, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    tzl_ob3d_attr_offset_set(x, attr, ac, av);
    const float rot = r->texrotate, zx = r->texzoom[0], zy = r->texzoom[1];
    const float c = cosf(rot), s = sinf(rot);
    r->tex_plane_s[0] = 0.5f * c / zx;
    r->tex_plane_s[1] = -0.5f * s / zx;
    r->tex_plane_s[3] = r->texanchor[0];
    r->tex_plane_t[0] = 0.5f * s / zy;
    r->tex_plane_t[1] = 0.5f * c / zy;
    r->tex_plane_t[3] = r->texanchor[1];
    return 0;
}

// In shading, bit 1 stands for a shader and bit 2 for a material; naming either clears bit 4. With
// shading at 4, a shader name gives (4 | 1) & ~4 = 1, and an empty name then gives 0.
long tzl_ob3d_shader_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    r->shader = ac > 0 && av ? atom_getsym(av) : names().empty;
    if (is_empty(r->shader))
        r->shading &= ~1L;
    else
        r->shading = (r->shading | 1) & ~4L;
    return 0;
}

long tzl_ob3d_material_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    r->material = ac > 0 && av ? atom_getsym(av) : names().empty;
    if (is_empty(r->material)) {
        r->shading &= ~2L;
        return 0;
    }
    r->shading = (r->shading | 2) & ~4L;
    // A named material needs lighting and fog on and the automatic material off. Clearing the name
    // later returns earlier and does not put these three back.
    tzl_attr_setlong(x, names().lighting_enable, 1);
    tzl_attr_setlong(x, names().auto_material, 0);
    tzl_attr_setlong(x, names().fog, 1);
    return 0;
}

// Names are unique among registered objects, so a name held by another object is refused before
// anything changes. Setting the current name again does nothing, and an empty name is an error.
long tzl_ob3d_name_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    symbol *n = atom_getsym(av);
    if (n == r->name) return 0;
    if (is_empty(n)) return TZL_OB3D_ERR_GENERIC;
    void *other = tzl_object_findregistered(n);
    if (other && other != x) {
        object_error(nullptr, "name %s already in use. ob3d does not allow multiple bindings", n->name);
        return TZL_OB3D_ERR_GENERIC;
    }
    // The box is attached by name, so it has to be detached under the old name and attached again
    // under the new one, once that is registered.
    if (r->box && !is_empty(r->name)) tzl_object_detach(r->name, r->box);
    if (!is_empty(r->name) && tzl_object_findregistered(r->name) == x) tzl_object_unregister(x);
    if (!tzl_object_register(x, n)) return TZL_OB3D_ERR_GENERIC;
    r->name = n;
    if (r->box) tzl_object_attach(n, r->box);
    if (r->own_node) {
        // The node follows its target by name, so it is released from the old one before it is
        // bound to the new one.
        tzl_attr_setsym(r->own_node, names().target, names().empty);
        tzl_attr_setsym(r->own_node, names().target, n);
    }
    return 0;
}

long tzl_ob3d_boundcalc_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    // Reduced to 0 or 1; negative numbers count as off.
    r->boundcalc = atom_getlong(av) > 0 ? 1 : 0;
    return 0;
}

// Callers can keep the number and compare it later: an equal value means no stored box has
// changed, whichever object it belongs to. The acquire load pairs with the release in
// ob3d_aabb_store.
uint64_t tzl_ob3d_aabb_epoch(void)
{
    return aabb_epoch().load(std::memory_order_acquire);
}

void ob3d_aabb_store(t_ob3d *r, const float *box)
{
    // An identical box is dropped, so storing the same values each frame does not advance the
    // epoch. The comparison is bytewise, so 0 and -0 count as different.
    if (!r || !box || !memcmp(r->aabb, box, sizeof r->aabb)) return;
    memcpy(r->aabb, box, sizeof r->aabb);
    // Raised after the copy: a reader that sees the new number also sees the box written before
    // it.
    aabb_epoch().fetch_add(1, std::memory_order_release);
}

long tzl_ob3d_aabb_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    float b[6];
    // Starts from the current box, so three values replace the first three and keep the rest.
    // tzl_ob3d_bounds_set differs: there, missing values become 0.
    memcpy(b, r->aabb, sizeof b);
    floats_set(b, 6, ac, av);
    ob3d_aabb_store(r, b);
    return 0;
}

long tzl_ob3d_bounds_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    float b[6] = {0, 0, 0, 0, 0, 0};
    floats_set(b, 6, ac, av);
    memcpy(r->bounds, b, sizeof b);
    // Raised even if the values are the same as before, unlike the epoch of the other box.
    r->bounds_changed = 1;
    return 0;
}

}  // extern "C"

namespace ob3d_internal {

long shininess_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return 0;
    // Held within 0 to 255: 300 is stored as 255 and -5 as 0.
    r->shininess = std::clamp((float)atom_getfloat(av), 0.f, 255.f);
    return 0;
}

}  // namespace ob3d_internal
