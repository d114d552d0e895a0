// The render object: its class and attributes, the destination it draws into (a context
// view registered under `drawto`, or a matrix of that name drawn into offscreen through
// a view of its own), the frame (set-up, enter, erase, draw, leave, swap), the
// notifications of its view and destination, and its list of named textures.
#include "bundles/orvane/render/tzl_glrender.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontextname.h"
#include "bundles/orvane/render/orvane_glrender_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

// Whether GL can be used at all; the bundle's registration provides it.
extern "C" long tzl_gl_available(void) __attribute__((weak));

namespace {

constexpr long kError = TZL_ERR_GENERIC;
constexpr long kInvalidPtr = TZL_ERR_INVALID_PTR;
constexpr long kOutOfMemory = TZL_ERR_OUT_OF_MEMORY;

// Non-null marks the class as built, so a repeated tzl_gl_render_init returns before it adds the
// attributes and methods a second time.
t_tzl_class *g_render_class = nullptr;

// Interned names, so the code can compare symbols by pointer. intern_symbols fills the fields by
// position, and as they all have the same type the compiler cannot notice a shift: a new field
// needs its gensym at the same place in that list.
struct Symbols {
    symbol *empty, *none, *deflt, *clearcolor;
    symbol *view_class, *matrix_class, *texture_class;
    symbol *attach, *set_frame, *get_frame, *getinfo, *make_current, *swap, *leave, *is_valid, *reshape;
    symbol *getoffscreentex, *setoffscreentex, *render_ptr, *dest_changed, *get_mouse_info;
    symbol *shared_context, *allow_hi_res, *freeing, *fsaa, *getfreed, *init;
    symbol *setup, *draw, *close, *update, *release_implicit, *do_ui;
    symbol *rebuilding, *willfree, *dest_closing, *clearbuffers, *mouseout, *mouseidleout, *mouse,
        *mouseidle, *disable_shared_context;
    // stat holds "static" and, further up, deflt holds "default", as both words are reserved in
    // C++.
    symbol *drawto, *name, *rectangle, *wrap, *repeat, *flip, *mode, *stat, *bind, *unbind, *filter, *linear,
        *nearest, *dim, *adapt, *tzl_matrix;
    symbol *sketch, *leavecontext;
};
Symbols S;

// Has to run before the class is used, since the constructor and the message handlers read S.
// tzl_gl_render_init calls it before it creates the class.
void intern_symbols()
{
    S = Symbols{gensym(""),
                gensym("<none>"),
                gensym("default"),
                gensym("clearcolor"),
                gensym("tzl_gl_context_view"),
                gensym("tzl_matrix"),
                gensym("tzl_gl_texture"),
                gensym("attach"),
                gensym("set_frame"),
                gensym("get_frame"),
                gensym("getinfo"),
                gensym("make_current"),
                gensym("swap"),
                gensym("leave"),
                gensym("is_valid"),
                gensym("reshape"),
                gensym("getoffscreentex"),
                gensym("setoffscreentex"),
                gensym("render_ptr"),
                gensym("dest_changed"),
                gensym("get_mouse_info"),
                gensym("shared_context"),
                gensym("allow_hi_res"),
                gensym("freeing"),
                gensym("fsaa"),
                gensym("getfreed"),
                gensym("init"),
                gensym("setup"),
                gensym("draw"),
                gensym("close"),
                gensym("update"),
                gensym("release_implicit"),
                gensym("do_ui"),
                gensym("rebuilding"),
                gensym("willfree"),
                gensym("dest_closing"),
                gensym("clearbuffers"),
                gensym("mouseout"),
                gensym("mouseidleout"),
                gensym("mouse"),
                gensym("mouseidle"),
                gensym("disable_shared_context"),
                gensym("drawto"),
                gensym("name"),
                gensym("rectangle"),
                gensym("wrap"),
                gensym("repeat"),
                gensym("flip"),
                gensym("mode"),
                gensym("static"),
                gensym("bind"),
                gensym("unbind"),
                gensym("filter"),
                gensym("linear"),
                gensym("nearest"),
                gensym("dim"),
                gensym("adapt"),
                gensym("tzl_matrix"),
                gensym("###_t_sketch_###"),
                gensym("leavecontext")};
}

}  // namespace

namespace render_internal {

// Gives the error messages something printable for %s when the symbol or its text is null.
const char *name_of(symbol *s)
{
    return s && s->name ? s->name : "<null>";
}

// Tests the text instead of comparing with S.empty, so a null symbol and a symbol with no
// characters both count as empty.
bool is_empty(symbol *s)
{
    return !s || !*s->name;
}

// The scene graph of the destination, once fetched.
void *scenegraph(t_tzl_gl_render *x)
{
    // render_key serves as the test and drawto as the lookup name: a name that was refused leaves
    // an empty key, and the lookup is then skipped although drawto itself is not empty.
    return is_empty(x->render_key) ? nullptr : tzl_gl_getscenegraph(x->drawto);
}

// The render key of the destination name (the empty symbol for an empty name, or for
// one refused as too long), and its scene graph made when the scene-graph layer makes
// them.
void fetch_scenegraph(t_tzl_gl_render *x)
{
    symbol *key = is_empty(x->drawto) ? nullptr : tzl_gl_scenegraph_getscenegraph_sym(x->drawto);
    x->render_key = key ? key : S.empty;
    // The render object's own 3D object finds the scene graph it owns through the same
    // render symbol, so its set-up views the scene through the root camera.
    if (x->ob3d) x->ob3d->render_sym = x->render_key;
    // The answer is dropped on purpose. scenegraph() looks the graph up again at each use, so no
    // pointer is kept that could outlive the graph.
    if (key) tzl_gl_getscenegraph(x->drawto);
}

// A message to another engine object whatever kind of method answers it: as atoms when
// it takes atoms, else as a private call with the atom's value.
void send_atom(void *o, symbol *sel, const atom &a)
{
    // The typed call takes a non-const atom pointer, so it works on a copy and the caller's atom
    // stays as it was.
    atom copy = a;
    // Zero means the typed form was accepted. Any other answer leads to the untyped call below,
    // where the bare value is passed in the form that fits the atom's type.
    if (tzl_object_method_typed(o, sel, 1, &copy, nullptr) == 0) return;
    switch (atom_gettype(&a)) {
        case atomtype_long:
            tzl_object_method(o, sel, as_ptr(atom_getlong(&a)));
            break;
        case atomtype_sym:
            tzl_object_method(o, sel, atom_getsym(&a));
            break;
        default:
            tzl_object_method(o, sel, atom_getobj(&a));
            break;
    }
}

void send_long(void *o, symbol *sel, long v)
{
    atom a;
    atom_setlong(&a, v);
    send_atom(o, sel, a);
}

void send_sym(void *o, symbol *sel, symbol *v)
{
    atom a;
    atom_setsym(&a, v);
    send_atom(o, sel, a);
}

}  // namespace render_internal

using namespace render_internal;

namespace {

// Untyped method calls answer with a pointer; this reads back an integer that was returned in that
// form.
long as_long(void *answer)
{
    return (long)(intptr_t)answer;
}

void send_obj(void *o, symbol *sel, void *v)
{
    atom a;
    atom_setobj(&a, v);
    send_atom(o, sel, a);
}

// The counterpart of send_atom for a message without arguments: the typed form first, then the
// plain call.
void send_bare(void *o, symbol *sel)
{
    if (tzl_object_method_typed(o, sel, 0, nullptr, nullptr) != 0) tzl_object_method(o, sel);
}

void read_frame(t_tzl_gl_render *x)
{
    // Entries 2 and 3 are the width and height, in the same layout setup_getcontext hands to
    // set_frame. The zeros make the size 0 by 0 if the view leaves the array untouched.
    long frame[4] = {0, 0, 0, 0};
    tzl_object_method(x->view, S.get_frame, frame);
    x->dest_dim[0] = frame[2];
    x->dest_dim[1] = frame[3];
}

// The capture texture of an offscreen view learns who renders into it.
void update_offscreentex(t_tzl_gl_render *x)
{
    // Applies only to a view made for a matrix; for a view found under the destination name
    // nothing is sent.
    if (!x->dest_matrix || !x->view) return;
    if (void *tex = tzl_object_method(x->view, S.getoffscreentex)) send_obj(tex, S.render_ptr, x);
}

// The destination of the patcher around the object, when the 3D-object layer finds one;
// whether a name was found.
bool setup_doimplicit(t_tzl_gl_render *x)
{
    // The search function is optional: when its address is null, the object has no implicit
    // destination and the name counts as empty.
    symbol *name = tzl_ob3d_init_jpatcher_render ? tzl_ob3d_init_jpatcher_render(x) : nullptr;
    if (is_empty(name)) return false;
    const long kept = x->implicit_update;
    // tzl_gl_render_drawto would set implicit_context to 0 for a non-empty name. Clearing
    // implicit_update around the call keeps the object implicit, so tzl_gl_render_finish can later
    // drop the found name and a new search can follow.
    x->implicit_update = 0;
    tzl_gl_render_drawto(x, name);
    x->implicit_update = kept;
    if (void *sg = scenegraph(x)) tzl_object_method(sg, gensym("prepare"), x, name);
    return true;
}

// Turns the destination name into x->view. A registered view is borrowed as it is, while a matrix
// gets a new view attached to it. On success the object is also attached to the name, and m_notify
// relies on that for its messages; on failure the result is kError.
long setup_getcontext(t_tzl_gl_render *x)
{
    void *found = is_empty(x->drawto) ? nullptr : tzl_object_findregistered(x->drawto);
    if (!found) {
        long freeing = 0;
        // While the surrounding patcher is being freed a missing destination is no surprise, so
        // the message below is held back.
        if (x->ob3d && x->ob3d->patcher) freeing = as_long(object_method(x->ob3d->patcher, S.getfreed));
        if (x->report_missing && !freeing && !is_empty(x->drawto)) {
            object_post(nullptr, "tzl.gl.render: couldn't get context for destination %s!", name_of(x->drawto));
            // One message per destination name: the flag is set again by tzl_gl_render_drawto, so
            // repeated frames without a context do not flood the console.
            x->report_missing = 0;
        }
        return kError;
    }
    if (tzl_object_classname(found) != S.view_class) {
        if (tzl_object_classname(found) != S.matrix_class) {
            object_error(nullptr, "tzl.gl.render: %s is not a valid context, it is a %s", name_of(x->drawto),
                         name_of(tzl_object_classname(found)));
            x->view = nullptr;
            return kError;
        }
        void *view = tzl_object_new(S.view_class);
        if (!view) {
            object_error(nullptr, "tzl.gl.render: couldn't make a context view for matrix %s", name_of(x->drawto));
            return kError;
        }
        // A non-null dest_matrix also records ownership: it tells tzl_gl_render_finish that the
        // view was made here and must be freed, where a registered view is merely let go.
        x->dest_matrix = found;
        x->view = view;
        tzl_object_method(view, S.attach, found);
        t_tzl_matrix_info info{};
        tzl_object_method(found, S.getinfo, &info);
        // A matrix of 320 by 240 gives {0, 0, 320, 240}, and one with the single dimension 512
        // gives {0, 0, 512, 1}, so a row of cells still has a height.
        long frame[4] = {0, 0, info.dimcount > 0 ? info.dim[0] : 0, info.dimcount > 1 ? info.dim[1] : 1};
        tzl_object_method(view, S.set_frame, frame);
    } else {
        x->view = found;
    }
    tzl_object_attach(x->drawto, x);
    return 0;
}

// Erases with the alpha of the erase colour taken as 1.
long erase_opaque(t_tzl_gl_render *x)
{
    // With an alpha below 1, tzl_gl_render_erase may blend over the previous picture, and a new or
    // resized buffer has none worth keeping. Alpha 1 forces the full clear; the user's value is
    // put back afterwards.
    const float alpha = x->erase_color[3];
    x->erase_color[3] = 1;
    const long err = tzl_gl_render_erase(x);
    x->erase_color[3] = alpha;
    return err;
}

// A view's "reshape" and "clearbuffers" update only when there is a view and no set-up runs.
bool may_update(const t_tzl_gl_render *x)
{
    // tzl_gl_render_setup itself sends "reshape" to the view. Without the in_setup test, a
    // notification raised by that would start drawing before the context has been made current.
    return x->view && !x->in_setup;
}

// ---- attributes

ruv_err set_drawto(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    // The name is not simply stored, because the old destination has to be closed under its old
    // name first. An empty message passes the empty symbol, which makes the destination implicit
    // again.
    tzl_gl_render_drawto(x, ac > 0 && av ? atom_getsym(av) : S.empty);
    return 0;
}

ruv_err set_high_res(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    if (ac < 1 || !av) return 0;
    const long v = atom_getlong(av);
    if (v != x->high_res) {
        x->high_res = v;
        // With no view the value just stays in the record; tzl_gl_render_setup hands it to the
        // next view it obtains.
        if (x->view) tzl_attr_setlong(x->view, S.allow_hi_res, v);
    }
    return 0;
}

// The render object keeps no value of its own for this attribute. It asks whatever is registered
// under the destination name at that moment, and answers 0 when nothing is.
ruv_err get_fsaa(t_tzl_gl_render *x, void *, long *ac, atom **av)
{
    if (!x || !ac || !av) return kInvalidPtr;
    // The caller's buffer is used when it has room for one atom; otherwise a new one is allocated
    // and returned through av.
    if (!*av || *ac < 1) {
        *av = static_cast<atom *>(tzl_getbytes(sizeof(atom)));
        if (!*av) return kOutOfMemory;
    }
    void *dest = is_empty(x->drawto) ? nullptr : tzl_object_findregistered(x->drawto);
    atom_setlong(*av, dest ? tzl_attr_getlong(dest, S.fsaa) : 0);
    *ac = 1;
    return 0;
}

// Passes the value straight to the registered destination. Nothing is stored here, so with no
// destination registered the call has no effect.
ruv_err set_fsaa(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    if (ac < 1 || !av) return 0;
    if (void *dest = is_empty(x->drawto) ? nullptr : tzl_object_findregistered(x->drawto))
        tzl_attr_setlong(dest, S.fsaa, atom_getlong(av));
    return 0;
}

// The pixel-format attributes: aux buffers clipped to 0..32, the rest on or off; a
// change updates the destination's pixel format.
ruv_err store_format_value(t_tzl_gl_render *x, long *field, long ac, atom *av, bool aux)
{
    if (ac < 1 || !av) return 0;
    const long given = atom_getlong(av);
    // For aux buffers 40 becomes 32 and -3 becomes 0. For the switches 5 becomes 1, while 0 and -1
    // become 0.
    const long value = aux ? std::clamp(given, 0L, 32L) : (given > 0 ? 1 : 0);
    // The comparison uses the adjusted value, so asking for 40 aux buffers when 32 are set changes
    // nothing and leaves the destination alone.
    if (value == *field) return 0;
    *field = value;
    tzl_gl_render_pixelformat_update(x);
    return 0;
}

// field is pasted in as a member path, which is how the nested pixelformat members and the plain
// quality member can share one setter body.
#define TZL_RENDER_FORMAT_SETTER(fn, field, aux)                                \
    ruv_err fn(t_tzl_gl_render *x, void *, long ac, atom *av)                   \
    {                                                                           \
        return x ? store_format_value(x, &x->field, ac, av, aux) : kInvalidPtr; \
    }
TZL_RENDER_FORMAT_SETTER(set_aux_buffers, pixelformat.aux_buffers, true)
TZL_RENDER_FORMAT_SETTER(set_stereo, pixelformat.stereo, false)
TZL_RENDER_FORMAT_SETTER(set_quality, quality, false)
TZL_RENDER_FORMAT_SETTER(set_doublebuffer, pixelformat.double_buffer, false)
TZL_RENDER_FORMAT_SETTER(set_accelerated, pixelformat.accelerated, false)
#undef TZL_RENDER_FORMAT_SETTER

ruv_err set_shared_context(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    symbol *v = ac > 0 && av ? atom_getsym(av) : S.empty;
    if (v != x->shared_context) {
        x->shared_context = v;
        // The setting reaches a view only when tzl_gl_render_setup obtains one, so the present
        // view is given up and the next set-up takes the destination again with the new value.
        tzl_gl_render_finish(x);
    }
    return 0;
}

ruv_err set_draw_buffer(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    if (ac < 1 || !av) return 0;
    symbol *name = atom_getsym(av);
    const long mode = tzl_gl_render_draw_buffer_mode(name);
    // An unknown name leaves the old setting whole. Name and GL mode change together, since the
    // attribute shows the name while tzl_gl_render_enter uses the mode.
    if (mode < 0) return 0;
    x->draw_buffer = name;
    x->draw_buffer_mode = (int32_t)mode;
    return 0;
}

ruv_err set_erase_mode(t_tzl_gl_render *x, void *, long ac, atom *av)
{
    if (!x) return kInvalidPtr;
    if (ac < 1 || !av) return 0;
    symbol *mode = atom_getsym(av);
    // Other symbols are ignored, which lets tzl_gl_render_erase test for clearcolor alone and
    // treat the remaining case as the default.
    if (mode == S.deflt || mode == S.clearcolor) x->erase_mode = mode;
    return 0;
}

constexpr long kUserAttr = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;

// The sketch's build of the render object has only the attributes and messages a
// sketch's offscreen destination uses.
bool in_this_build(const char *name, bool attribute)
{
#ifdef TZL_GL_SKETCH_CORE
    // add_attr and the add helper in tzl_gl_render_init skip a name that is not listed, without a
    // message. A new attribute or message therefore needs an entry here to exist in the sketch's
    // build.
    static const char *const attributes[] = {"drawto",    "geom_rows",   "verbose",      "erase_color",
                                             "primitive", "point_atten", "point_fade",   "uicache",
                                             "high_res",  "is_sketch",   "hide_implicit"};
    static const char *const messages[] = {
        "setup",         "getcontextview",  "setworldnode",    "getworldnode",
        "erase",         "drawclients",     "drawswap",        "swap",
        "sketchswap",    "getoffscreentex", "setoffscreentex", "updateclients",
        "worldtoscreen", "screentoworld",   "notify",          "register",
        "make"};
    // A generic lambda taking the array by reference keeps its length, so the two lists can differ
    // in size and need no count or end marker.
    const auto listed = [name](const auto &names) {
        for (const char *kept : names)
            if (!strcmp(kept, name)) return true;
        return false;
    };
    return attribute ? listed(attributes) : listed(messages);
#else
    (void)name;
    (void)attribute;
    return true;
#endif
}

void add_attr(const char *name, const char *type, long flags, method get, method set, long offset)
{
    if (!in_this_build(name, true)) return;
    void *a = tzl_object_new(gensym("tzl_attr_offset"), gensym(name), gensym(type), as_ptr(flags), get, set,
                             as_ptr(offset));
    tzl_class_addattr(g_render_class, a);
}

// max is the length of the array inside the record, 4 for erase_color and 3 for point_atten, and
// must agree with the field the offset points to.
void add_array_attr(const char *name, const char *type, long max, long offset)
{
    if (!in_this_build(name, true)) return;
    void *a = tzl_object_new(gensym("tzl_attr_offset_array"), gensym(name), gensym(type), as_ptr(max),
                             as_ptr(kUserAttr), nullptr, nullptr, as_ptr(0), as_ptr(offset));
    tzl_class_addattr(g_render_class, a);
}

using tzl_gl::as_method;

// The engine reaches a field through this byte offset, so the field's real type must match the
// type name given next to it.
#define RENDER_OFFSET(field) ((long)offsetof(t_tzl_gl_render, field))

void add_attributes()
{
    add_attr("drawto", "symbol", kUserAttr, nullptr, as_method(set_drawto), RENDER_OFFSET(drawto));
    add_attr("geom_rows", "long", kUserAttr, nullptr, nullptr, RENDER_OFFSET(geom_rows));
    add_attr("sync", "long", kUserAttr, nullptr, nullptr, RENDER_OFFSET(sync));
    add_attr("verbose", "long", kUserAttr, nullptr, nullptr, RENDER_OFFSET(verbose));
    add_array_attr("erase_color", "float32", 4, RENDER_OFFSET(erase_color));
    add_attr("primitive", "symbol", kUserAttr, nullptr, nullptr, RENDER_OFFSET(primitive));
    add_array_attr("point_atten", "float32", 3, RENDER_OFFSET(point_atten));
    add_attr("point_fade", "float32", kUserAttr, nullptr, nullptr, RENDER_OFFSET(point_fade));
    add_attr("uicache", "long", kUserAttr | TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET | TZL_ATTR_READONLY, nullptr,
             nullptr, RENDER_OFFSET(uicache));
    add_attr("high_res", "long", kUserAttr, nullptr, as_method(set_high_res), RENDER_OFFSET(high_res));
    // The offset is 0 because no field stands behind this attribute: both accessors are given and
    // both work on the destination.
    add_attr("fsaa", "long", kUserAttr, as_method(get_fsaa), as_method(set_fsaa), 0);
    add_attr("aux_buffers", "long", kUserAttr, nullptr, as_method(set_aux_buffers),
             RENDER_OFFSET(pixelformat.aux_buffers));
    add_attr("stereo", "long", kUserAttr, nullptr, as_method(set_stereo), RENDER_OFFSET(pixelformat.stereo));
    add_attr("quality", "long", kUserAttr, nullptr, as_method(set_quality), RENDER_OFFSET(quality));
    add_attr("doublebuffer", "long", kUserAttr, nullptr, as_method(set_doublebuffer),
             RENDER_OFFSET(pixelformat.double_buffer));
    add_attr("accelerated", "long", kUserAttr, nullptr, as_method(set_accelerated),
             RENDER_OFFSET(pixelformat.accelerated));
    add_attr("copy_texture", "symbol", kUserAttr, nullptr, nullptr, RENDER_OFFSET(copy_texture));
    add_attr("shared_context", "symbol", kUserAttr, nullptr, as_method(set_shared_context),
             RENDER_OFFSET(shared_context));
    add_attr("draw_buffer", "symbol", kUserAttr, nullptr, as_method(set_draw_buffer), RENDER_OFFSET(draw_buffer));
    add_attr("erase_mode", "symbol", kUserAttr, nullptr, as_method(set_erase_mode), RENDER_OFFSET(erase_mode));
    // Closed to users in both directions. tzl_gl_render_setup reads it to decide whether a running
    // sketch has to leave its context first.
    add_attr("is_sketch", "long", TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET, nullptr, nullptr,
             RENDER_OFFSET(is_sketch));
    add_attr("hide_implicit", "long", kUserAttr, nullptr, nullptr, RENDER_OFFSET(hide_implicit));
}

// ---- messages

void *m_setup(t_tzl_gl_render *x)
{
    return as_ptr(tzl_gl_render_setup(x));
}

void *m_getcontextview(t_tzl_gl_render *x)
{
    // Answers the view as it stands and runs no set-up, so it is null until a set-up has succeeded
    // and again after the destination is closed.
    return x->view;
}

void *m_setworldnode(t_tzl_gl_render *x, void *node)
{
    // Stores the pointer alone; tzl_gl_render_free does not release it. While it is set,
    // tzl_gl_render_enter and tzl_gl_render_leave do not touch the 3D layer's error object.
    x->world_node = node;
    return nullptr;
}

void *m_getworldnode(t_tzl_gl_render *x)
{
    return x->world_node;
}

void *m_erase(t_tzl_gl_render *x, symbol *, long, atom *)
{
    tzl_gl_render_erase(x);
    return nullptr;
}

void *m_drawclients(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (tzl_gl_render_enter(x)) return nullptr;
    // "drawclients 2" draws with the layer filter on and layer 2, and a bare "drawclients" draws
    // with it off. The separate flag is needed because 0 is a layer number one can ask for.
    if (argc > 0 && argv)
        tzl_gl_render_draw(x, 1, atom_getlong(argv));
    else
        tzl_gl_render_draw(x, 0, 0);
    tzl_gl_render_leave(x);
    return nullptr;
}

// Draws a frame and shows it without erasing first. The frame is left before the swap, so the view
// gets "leave" and then "swap".
void *m_drawswap(t_tzl_gl_render *x, symbol *, long, atom *)
{
    if (tzl_gl_render_enter(x)) return nullptr;
    tzl_gl_render_draw(x, 0, 0);
    tzl_gl_render_leave(x);
    tzl_gl_render_doswap(x);
    return nullptr;
}

void *m_swap(t_tzl_gl_render *x, symbol *, long, atom *)
{
    if (tzl_gl_render_enter(x)) return nullptr;
    tzl_gl_render_doswap(x);
    tzl_gl_render_leave(x);
    return nullptr;
}

// Shows what a sketch has drawn. Unlike the other messages it does not open a destination: without
// a view it fails at once. It also draws nothing through the scene graph, and the caller gets the
// error code back.
void *m_sketchswap(t_tzl_gl_render *x)
{
    if ((x->flags & TZL_GL_RENDER_CHANGING) || !x->view) return as_ptr(kError);
    if (long err = tzl_gl_render_setup(x)) return as_ptr(err);
    // No tzl_gl_render_enter came before this; the call is made for its closing steps, which turn
    // the scissor test and point sprites off and tell the view to leave before the swap.
    tzl_gl_render_leave(x);
    return as_ptr(tzl_gl_render_doswap(x));
}

void *m_getoffscreentex(t_tzl_gl_render *x)
{
    return x->view ? tzl_object_method(x->view, S.getoffscreentex) : nullptr;
}

void *m_setoffscreentex(t_tzl_gl_render *x, void *tex)
{
    return x->view ? tzl_object_method(x->view, S.setoffscreentex, tex) : nullptr;
}

void *m_updateclients(t_tzl_gl_render *x, symbol *, long, atom *)
{
    if (void *sg = scenegraph(x)) tzl_object_method(sg, S.update, x);
    return nullptr;
}

void *m_notify(t_tzl_gl_render *x, symbol *sender_name, symbol *msg, void *sender, void *)
{
    // This has to come before the sender test below, because the sender is the matrix and not the
    // view. The change is just noted: the next tzl_gl_render_setup sends "reshape" to the view.
    if (x->dest_matrix && sender == x->dest_matrix && msg == S.rebuilding) {
        x->needs_reshape = 1;
        return nullptr;
    }
    // Messages from other senders end here. So do those of an offscreen view being freed by
    // tzl_gl_render_finish, which clears x->view beforehand.
    if (!sender || sender != x->view) return nullptr;
    if (msg == S.willfree) {
        if (sender_name == x->drawto) {
            // The view is being freed by its owner, so it is forgotten and not freed here. The
            // detach needs the old name and must come before an implicit name is cleared below,
            // after which the next set-up searches the patcher again.
            tzl_object_detach(x->drawto, x);
            x->view = nullptr;
            x->dest_matrix = nullptr;
            if (x->ob3d && x->ob3d->implicit_context) x->drawto = S.empty;
        }
    } else if (msg == S.dest_closing) {
        // The scene graph is told to release its implicit objects only when the destination is
        // really being freed, not on a mere close. It must hear this before tzl_gl_render_finish,
        // which can empty drawto, the name the graph is found by.
        if (tzl_attr_getlong(sender, S.freeing))
            if (void *sg = scenegraph(x)) tzl_object_method(sg, S.release_implicit);
        tzl_gl_render_finish(x);
    } else if (msg == S.reshape) {
        if (may_update(x)) {
            // Setting the flag first makes the set-up inside this update erase and swap an
            // on-screen destination twice, so both of its buffers get the new size.
            x->needs_update = 1;
            tzl_gl_render_update(x);
        }
    } else if (msg == S.clearbuffers) {
        // Here the flag is set even when no update may run now, so the request is kept for a
        // set-up to carry out.
        x->needs_update = 1;
        if (may_update(x)) tzl_gl_render_update(x);
    } else if (msg == S.mouseout || msg == S.mouseidleout) {
        // The view's mouse record: atoms, their count, the event kind.
        struct MouseRecord {
            atom atoms[8];
            int32_t count;
            symbol *kind;
        };
        // The view fills in a pointer to its own record, so MouseRecord must have the same layout
        // as the view's. The pointer stays null if the view gives none.
        MouseRecord *info = nullptr;
        tzl_object_method(sender, S.get_mouse_info, &info);
        if (info && (info->kind == S.mouse || info->kind == S.mouseidle))
            if (void *sg = scenegraph(x)) tzl_object_method(sg, S.do_ui, info, nullptr);
    } else if (msg == S.disable_shared_context) {
        // Stored directly and not through set_shared_context, which would close the view that is
        // sending this very message.
        x->shared_context = S.empty;
    }
    return nullptr;
}

void *m_register(t_tzl_gl_render *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *m_make(t_tzl_gl_render *x)
{
    // Does the step that tzl_gl_render_new leaves out when its second argument asks for it to be
    // postponed.
    fetch_scenegraph(x);
    return nullptr;
}

// ---- the texture list

long find_texture_named(void *tex, void *name)
{
    // The match function for linklist_findfirst, where 1 means found. Names are interned, so
    // comparing pointers is enough.
    return tzl_object_findregisteredname(tex) == static_cast<symbol *>(name) ? 1 : 0;
}

void *m_texture(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return as_ptr(kError);
    const long err = tzl_gl_render_setup(x);
    // The view is tested as well as the error, because a nested tzl_gl_render_setup returns 0 at
    // once, possibly before there is a view.
    if (err || !x->view) {
        object_error(nullptr,
                     "tzl.gl.render: could not create texture. uninitialized renderer or invalid context.");
        return as_ptr(err ? err : kError);
    }
    if (!x->texturelist) {
        object_error(nullptr, "tzl.gl.render: no texturelist!");
        return as_ptr(kError);
    }
    if (atom_gettype(argv) != atomtype_sym) {
        object_error(nullptr, "tzl.gl.render: texture: first argument must be texture name.");
        return as_ptr(kError);
    }
    symbol *name = atom_getsym(argv);
    if (name == S.tzl_matrix)
        object_post(nullptr, "tzl.gl.render: warning: you probably didn't mean for \"tzl_matrix\" to be the "
                             "texture name.");
    tzl_object_method(x->view, S.make_current);
    // A texture already registered under the name is returned as it is, so the arguments that
    // follow can also resize or refill an existing one.
    void *tex = tzl_gl_render_newtexture(x, name);
    if (!tex) return as_ptr(kError);
    // "texture foo 256 128" turns adapt off and then sets dim to 256 by 128. Both numbers must be
    // integers for this branch to be taken.
    if (argc >= 3 && atom_gettype(argv + 1) == atomtype_long && atom_gettype(argv + 2) == atomtype_long) {
        tzl_attr_setlong(tex, S.adapt, 0);
        const long dim[2] = {atom_getlong(argv + 1), atom_getlong(argv + 2)};
        tzl_attr_setlong_array(tex, S.dim, 2, dim);
    } else if (argc >= 2) {
        // "texture foo bar" and "texture foo tzl_matrix bar" both send the matrix name bar: the
        // keyword just moves the index from 1 to 2. If the keyword is the last argument, at equals
        // argc and nothing is sent.
        long at = 1;
        if (atom_gettype(argv + 1) == atomtype_sym && atom_getsym(argv + 1) == S.tzl_matrix) at = 2;
        if (at < argc) send_atom(tex, S.tzl_matrix, argv[at]);
    }
    return nullptr;
}

void *m_usetexture(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    // Integer 0 clears the choice and a symbol sets it; anything else is ignored. The name is not
    // checked here, as m_sendtexture and m_interp look the texture up when they need it.
    if (atom_gettype(argv) == atomtype_long && atom_getlong(argv) == 0)
        x->current_texture = S.empty;
    else if (atom_gettype(argv) == atomtype_sym)
        x->current_texture = atom_getsym(argv);
    return nullptr;
}

void *m_deletetexture(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return as_ptr(kError);
    // The result is not used, because a texture can be taken off the list without a view. A
    // successful set-up makes the context current for the deletion.
    tzl_gl_render_setup(x);
    if (!x->texturelist) {
        object_error(nullptr, "tzl.gl.render: no texturelist!");
        return as_ptr(kError);
    }
    if (x->view) tzl_object_method(x->view, S.make_current);
    symbol *name = atom_getsym(argv);
    void *tex = nullptr;
    // Searches the object's own list and not the global registry, so a texture that another object
    // created cannot be deleted through this one.
    linklist_findfirst(x->texturelist, &tex, find_texture_named, name);
    if (!tex) {
        object_error(nullptr, "tzl.gl.render: can't delete texture named %s", name_of(name));
        return nullptr;
    }
    if (x->current_texture == name) x->current_texture = S.empty;
    // The element leaves the list before the texture is freed, so the list does not hold a
    // dangling pointer while the texture's own clean-up runs.
    linklist_chuckindex(x->texturelist, linklist_objptr2index(x->texturelist, tex));
    tzl_object_free(tex);
    return nullptr;
}

void *m_sendtexture(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    tzl_gl_render_setup(x);
    void *tex = tzl_gl_render_lookuptexture(x, x->current_texture);
    // The first atom is the message and the rest are its arguments: "sendtexture filter linear"
    // sends filter with the single atom linear.
    if (tex && atom_gettype(argv) == atomtype_sym) tzl_object_method_typed(tex, atom_getsym(argv), argc - 1, argv + 1, nullptr);
    return nullptr;
}

void *m_interp(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    // Any non-zero number selects linear filtering and 0 selects nearest, on the texture chosen
    // with "usetexture".
    if (void *tex = tzl_gl_render_lookuptexture(x, x->current_texture))
        send_sym(tex, S.filter, atom_getlong(argv) ? S.linear : S.nearest);
    return nullptr;
}

void *m_bind_texture(t_tzl_gl_render *x, symbol *name)
{
    if ((x->flags & TZL_GL_RENDER_CHANGING) || !x->view) return as_ptr(kError);
    if (long err = tzl_gl_render_setup(x)) return as_ptr(err);
    if (!is_empty(name)) return as_ptr(tzl_gl_render_dobindtexture(x, name, 0));
    // An empty name means drawing without a texture, so 2D texturing is switched off.
    glDisable(GL_TEXTURE_2D);
    return nullptr;
}

void free_textures(linklist *list)
{
    // Takes the first element until the list is empty, reading the size anew each time. Each
    // texture is unlinked before it is freed, and the list object goes last.
    while (linklist_getsize(list) > 0) {
        void *tex = linklist_getindex(list, 0);
        linklist_chuckindex(list, 0);
        tzl_object_free(tex);
    }
    object_free(list);
}

long bind_or_unbind(t_tzl_gl_render *x, symbol *name, long unit, symbol *sel)
{
    if (is_empty(name) || name == S.none) return 0;
    void *tex = tzl_gl_render_lookuptexture(x, name);
    long err = 0;
    if (!tex) {
        object_error(nullptr, "tzl.gl.render: no texture named \"%s\"", name_of(name));
        err = kError;
    } else {
        send_long(tex, sel, unit);
    }
    tzl_gl_report_error("tzl_gl_render_bindtexture");
    return err;
}

}  // namespace

extern "C" {

// Translates a buffer name into its GL constant. 0 stands for "default", on which
// tzl_gl_render_enter leaves the draw buffer alone, and -1 for a null or unknown name, so callers
// must tell the two apart.
long tzl_gl_render_draw_buffer_mode(symbol *name)
{
    static const struct {
        const char *name;
        long mode;
    } table[] = {{"default", 0},
                 {"back", GL_BACK},
                 {"front", GL_FRONT},
                 {"back_left", GL_BACK_LEFT},
                 {"back_right", GL_BACK_RIGHT},
                 {"front_left", GL_FRONT_LEFT},
                 {"front_right", GL_FRONT_RIGHT},
                 {"left", GL_LEFT},
                 {"right", GL_RIGHT},
                 {"front_and_back", GL_FRONT_AND_BACK}};
    if (!name) return -1;
    for (const auto &entry : table)
        if (!strcmp(entry.name, name->name)) return entry.mode;
    return -1;
}

long tzl_gl_render_init(void)
{
    // The function is a weak symbol, so its address is tested before the call. When nothing
    // defines it, GL is taken to be there.
    if (tzl_gl_available && !tzl_gl_available()) {
        object_post(nullptr, "tzl.gl.render: OpenGL not available.");
        return -1;
    }
    if (g_render_class) return 0;
    intern_symbols();
    g_render_class = tzl_class_new("tzl_gl_render", as_method(tzl_gl_render_new), as_method(tzl_gl_render_free),
                                   (long)sizeof(t_tzl_gl_render), (long)TZL_NEW_ATOMS, 0L);
    if (!g_render_class) return -1;
    // The common 3D attributes, implicit_context among them, read and write the record.
    tzl_ob3d_setup(g_render_class, (long)offsetof(t_tzl_gl_render, ob3d), TZL_GL_RENDER_OB3D_FLAGS);
    add_attributes();

    // Takes handlers of different signatures through auto and casts them for the engine, after the
    // same build filter that the attributes go through.
    const auto add = [](auto fn, const char *name, long type) {
        if (!in_this_build(name, false)) return;
        tzl_class_addmethod(g_render_class, as_method(fn), name, type);
    };
    constexpr long priv = TZL_METHOD_PRIVATE, low = TZL_METHOD_DEFER_LOW, typed = TZL_METHOD_TYPED_ANSWER;
    add(m_setup, "setup", priv);
    add(m_getcontextview, "getcontextview", priv);
    add(m_setworldnode, "setworldnode", priv);
    add(m_getworldnode, "getworldnode", priv);
    add(m_erase, "erase", low);
    add(m_drawclients, "drawclients", low);
    add(m_drawswap, "drawswap", low);
    add(m_swap, "swap", low);
    add(m_sketchswap, "sketchswap", priv);
    add(m_getoffscreentex, "getoffscreentex", priv);
    add(m_setoffscreentex, "setoffscreentex", priv);
    add(m_updateclients, "updateclients", low);
    // The queries answer through the typed form, which private callers reach too.
    add(m_getscene_dict, "getscene_dict", typed);
    add(m_worldtoscreen, "worldtoscreen", typed);
    add(m_screentoworld, "screentoworld", typed);
    add(m_notify, "notify", priv);
    add(m_register, "register", priv);
    add(m_make, "make", priv);
    add(bare_method<tzl_gl_render_depth_clear>, "depth_clear", low);
    add(bare_method<tzl_gl_render_test_pattern>, "test", TZL_METHOD_DEFER);
    add(m_draw_pixels, "draw_pixels", low);
    add(atoms_method<tzl_gl_render_glchunk>, "tzl_glchunk", low);
    add(atoms_method<tzl_gl_render_tzl_matrix>, "tzl_matrix", low);
    add(m_texture, "texture", low);
    add(m_usetexture, "usetexture", low);
    add(m_deletetexture, "deletetexture", low);
    add(m_sendtexture, "sendtexture", low);
    add(atoms_method<tzl_gl_render_to_texture>, "to_texture", low);
    add(atoms_method<tzl_gl_render_depth_grab>, "depth_grab", low);
    for (const char *name : kPrimitiveMessages) add(m_primitive, name, low);
    add(m_bind_texture, "bind_texture", priv);
    add(m_interp, "interp", low);
    return tzl_class_register(g_render_class) ? -1 : 0;
}

t_tzl_gl_render *tzl_gl_render_new(long argc, atom *argv)
{
    auto *x = static_cast<t_tzl_gl_render *>(tzl_object_alloc(g_render_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, S.empty);
    x->texturelist = linklist_new();
    if (!x->ob3d || !x->texturelist) {
        object_error(nullptr, "tzl.gl.render: out of memory");
        // The free method copes with a half-built object: it checks the view, the list and the
        // scene dictionary before using them.
        tzl_object_free(x);
        return nullptr;
    }
    linklist_flags(x->texturelist, ELEMENT_KEEP);  // the textures are freed here, by the engine
    x->uicache = 1;
    x->erase_color[0] = x->erase_color[1] = x->erase_color[2] = 0.2f;
    x->erase_color[3] = 1;
    x->draw_buffer = S.deflt;
    x->erase_mode = S.deflt;
    x->report_missing = 1;
    // Needed for a postponed creation, where fetch_scenegraph has not run yet: with an empty key
    // scenegraph() answers null.
    x->render_key = S.empty;
    x->drawto = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S.empty;
    tzl_gl_pixelformat_reset(&x->pixelformat);
    x->sync = 1;
    x->shared_context = S.empty;
    x->current_texture = S.empty;
    x->point_atten[0] = 1;
    x->point_atten[2] = 0.1f;
    x->point_fade = 60;
    x->verbose = 1;
    x->copy_texture = S.empty;
    x->primitive = gensym("tri_grid");
    // While this is set, tzl_gl_render_drawto works out implicit_context from the name.
    // setup_doimplicit clears it around its own call.
    x->implicit_update = 1;
    x->ob3d->drawto[0] = x->drawto;
    // Without a name the object is implicit: set-up looks for a destination through the patcher,
    // and closing it drops the found name again.
    x->ob3d->implicit_context = is_empty(x->drawto) ? 1 : 0;
    // A non-zero integer as second argument delays the scene graph until the "make" message or a
    // new destination name.
    const bool postpone = argc > 1 && argv && atom_gettype(argv + 1) == atomtype_long && atom_getlong(argv + 1);
    if (!postpone) fetch_scenegraph(x);
    return x;
}

void tzl_gl_render_free(t_tzl_gl_render *x)
{
    if (!x) return;
    // The textures give their GL objects back in their own context.
    if (x->view && x->texturelist && linklist_getsize(x->texturelist) > 0)
        tzl_object_method(x->view, S.make_current);
    if (x->texturelist) free_textures(x->texturelist);
    x->texturelist = nullptr;
    // Comes after the textures, which need the context, and before tzl_ob3d_free, because closing
    // still reads implicit_context from the 3D object.
    tzl_gl_render_finish(x);
    tzl_ob3d_free(x);
    x->ob3d = nullptr;
    std::free(x->normals);
    x->normals = nullptr;
    if (x->scene_dict) {
        dictobj_unregister(static_cast<dictionary *>(x->scene_dict));
        object_free(x->scene_dict);
    }
    x->scene_dict = nullptr;
}

// Switches to another destination by name. The old one is closed, the scene graph of the new name
// is fetched and the textures are told, but no context is opened; that waits for the next
// tzl_gl_render_setup.
long tzl_gl_render_drawto(t_tzl_gl_render *x, symbol *name)
{
    if (!x) return kInvalidPtr;
    if (!name) name = S.empty;
    // While this flag is up, entering a frame, sketchswap and bind_texture fail, so a message
    // arriving during the switch cannot draw into a half-changed destination.
    x->flags |= TZL_GL_RENDER_CHANGING;
    // Must precede the new name: closing sends "close" to the old scene graph and detaches from
    // the old name, and it finds both through x->drawto.
    tzl_gl_render_finish(x);
    x->drawto = name;
    if (x->ob3d) x->ob3d->drawto[0] = name;
    fetch_scenegraph(x);
    x->report_missing = 1;
    for (long i = 0, n = x->texturelist ? linklist_getsize(x->texturelist) : 0; i < n; ++i)
        send_sym(linklist_getindex(x->texturelist, i), S.drawto, name);
    if (x->implicit_update && x->ob3d) x->ob3d->implicit_context = is_empty(name) ? 1 : 0;
    x->flags &= ~TZL_GL_RENDER_CHANGING;
    return 0;
}

// Lets go of the destination and does nothing when there is no view. A view made for a matrix is
// freed, a registered one is only detached from. The object stays usable, since the next set-up
// opens a destination again.
void tzl_gl_render_finish(t_tzl_gl_render *x)
{
    if (!x || !x->view) return;
    const long implicit = x->ob3d ? x->ob3d->implicit_context : 0;
    if (void *sg = scenegraph(x)) tzl_object_method(sg, S.close);
    tzl_object_detach(x->drawto, x);
    if (x->dest_matrix) {
        update_offscreentex(x);
        void *view = x->view;
        x->view = nullptr;  // its closing notifications find no view of ours
        tzl_object_free(view);
    }
    x->dest_matrix = nullptr;
    x->view = nullptr;
    if (implicit) {
        // A name found through the patcher is forgotten, so the next set-up searches afresh; a
        // name the user gave is kept and opened again.
        x->drawto = S.empty;
        if (x->ob3d) x->ob3d->drawto[0] = S.empty;
    }
    tzl_gl_report_error("finish");
}

// Makes the destination ready and its context current, opening it if there is no view yet. Each
// frame passes through here by way of tzl_gl_render_enter, so with a view in place and nothing
// pending it does little more than make the context current.
long tzl_gl_render_setup(t_tzl_gl_render *x)
{
    if (!x) return kInvalidPtr;
    // The first-frame updates below go through erase and enter and come back here. Returning 0 at
    // once lets them carry on with the context that is already current and stops the recursion.
    if (x->in_setup) return 0;
    if (!x->is_sketch) {
        // The symbol's thing is the sketch object, if there is one. It is asked to leave its
        // context before another is made current; a render object that belongs to a sketch skips
        // this.
        if (void *sketch = S.sketch->thing) {
            // An engine object and a host object take messages through different calls, so the
            // kind is checked first.
            if (tzl_object_is(sketch))
                tzl_object_method(sketch, S.leavecontext);
            else
                object_method(sketch, S.leavecontext);
        }
    }
    x->in_setup = 1;
    if (is_empty(x->drawto)) setup_doimplicit(x);
    bool fresh = false;
    long err = 0;
    if (!x->view) {
        err = setup_getcontext(x);
        if (err && is_empty(x->drawto) && setup_doimplicit(x)) err = setup_getcontext(x);
        if (!err && x->view) {
            // Goes to registered views only; an offscreen view made for a matrix is not given a
            // shared context.
            if (!x->dest_matrix) tzl_attr_setsym(x->view, S.shared_context, x->shared_context);
            tzl_attr_setlong(x->view, S.allow_hi_res, x->high_res);
            read_frame(x);
            fresh = true;
        } else if (!err) {
            err = kError;
        }
    }
    // Handles the rebuilding of the destination matrix that m_notify noted. It comes before
    // make_current, so drawing starts on the new size.
    if (!err && x->needs_reshape) {
        tzl_object_method(x->view, S.reshape);
        x->needs_reshape = 0;
    }
    if (!err) {
        const long current = as_long(tzl_object_method(x->view, S.make_current));
        // An answer of 1 or 2 from the view counts as failure here; any other value lets the
        // set-up go on.
        if (current == 1 || current == 2) err = kError;
    }
    // Runs for a view just obtained or when an update was asked for. needs_update is cleared
    // first, so a request that arrives during these updates is kept for a later set-up.
    if (!err && !x->first_frame && (fresh || x->needs_update)) {
        x->needs_update = 0;
        x->first_frame = 1;
        if (x->dest_matrix) {
            update_offscreentex(x);
        } else {
            // Both buffers of a new context show the erase colour.
            tzl_gl_render_update(x);
            tzl_gl_render_doswap(x);
            tzl_object_method(x->view, S.make_current);
            tzl_gl_render_update(x);
            tzl_gl_render_doswap(x);
        }
        x->first_frame = 0;
    }
    // Sent once for each view obtained. in_setup is still set at this point, so a listener that
    // calls tzl_gl_render_setup in reply gets 0 straight away.
    if (!err && fresh) tzl_object_notify(x, S.init, nullptr);
    if (!err && x->view) tzl_gl_report_error("setup");
    x->in_setup = 0;
    return err;
}

long tzl_gl_render_update(t_tzl_gl_render *x)
{
    if (!x) return kInvalidPtr;
    if (!x->view)
        if (long err = tzl_gl_render_setup(x)) return err;
    if (!x->view) return kError;
    // The size is read again because the view may have been reshaped, and tzl_gl_render_enter
    // passes dest_dim on to the scene graph.
    read_frame(x);
    erase_opaque(x);
    tzl_gl_report_error("update");
    return 0;
}

// Opens a frame: context, scene graph, draw buffer and point sprites, in that order. After a
// result of 0 the caller must call tzl_gl_render_leave; after an error there is no frame to leave.
long tzl_gl_render_enter(t_tzl_gl_render *x)
{
    if (!x || (x->flags & TZL_GL_RENDER_CHANGING)) return kError;
    if (tzl_gl_render_setup(x) || !x->view) return kError;
    if (!x->world_node && ruv_tzl_ob3d_seterrorob) ruv_tzl_ob3d_seterrorob(x);
    // The scene graph also receives the erasing flag, which lets it tell a set-up for an erase
    // from one for drawing.
    if (void *sg = scenegraph(x)) tzl_object_method(sg, S.setup, x, x->dest_dim, as_ptr(x->flags & TZL_GL_RENDER_ERASING));
    if (x->draw_buffer_mode) glDrawBuffer((GLenum)x->draw_buffer_mode);
    tzl_gl_render_point_sprites_enable(x);
    tzl_gl_report_error("enter");
    return 0;
}

// Closes a frame. The GL state is reset while the context is still current, and only then does the
// view get "leave".
long tzl_gl_render_leave(t_tzl_gl_render *x)
{
    if (!x) return kInvalidPtr;
    glDisable(GL_SCISSOR_TEST);
    tzl_gl_render_point_sprites_disable(x);
    tzl_gl_report_error("leave");
    if (x->view) tzl_object_method(x->view, S.leave);
    if (!x->world_node && ruv_tzl_ob3d_seterrorob) ruv_tzl_ob3d_seterrorob(nullptr);
    return 0;
}

long tzl_gl_render_draw(t_tzl_gl_render *x, long layerfilter, long layer)
{
    if (!x) return kInvalidPtr;
    if (void *sg = scenegraph(x)) {
        // Marks the time during which the scene graph draws its objects. The caller has to have
        // entered the frame already, as no set-up is done here.
        x->drawing = 1;
        tzl_object_method(sg, S.draw, x, x->drawto, x->dest_dim, as_ptr(layerfilter), as_ptr(layer));
        x->drawing = 0;
    }
    tzl_gl_report_error("draw");
    return 0;
}

long tzl_gl_render_doswap(t_tzl_gl_render *x)
{
    if (!x || !x->view) return 0;
    // An answer of 2 from the view is the one treated as failure. Having no view at all counts as
    // success, because there is nothing to swap.
    return as_long(tzl_object_method(x->view, S.swap)) == 2 ? kError : 0;
}

// Erases within a frame of its own, entering and leaving by itself. What it does depends on the
// alpha of the erase colour and on erase_mode: a full clear, or a blend over the old picture.
long tzl_gl_render_erase(t_tzl_gl_render *x)
{
    if (!x) return kInvalidPtr;
    // The flag is needed only while tzl_gl_render_enter passes it to the scene graph. The earlier
    // state is restored afterwards, so an erase nested in another does not clear the outer one's
    // flag.
    const long kept = x->flags & TZL_GL_RENDER_ERASING;
    x->flags |= TZL_GL_RENDER_ERASING;
    const long err = tzl_gl_render_enter(x);
    x->flags = (x->flags & ~TZL_GL_RENDER_ERASING) | kept;
    if (err) return kError;
    const float *c = x->erase_color;
    const bool clearcolor = x->erase_mode == S.clearcolor;
    // In clearcolor mode the given alpha is written into the buffer. In the default mode the alpha
    // means blending strength, so a full clear writes 1.
    glClearColor(c[0], c[1], c[2], clearcolor ? c[3] : 1.0f);
    if (!as_long(tzl_object_method(x->view, S.is_valid))) {
        tzl_gl_render_leave(x);
        return kError;
    }
    // With alpha 0.25 each erase keeps 0.75 of the old colour and adds 0.25 of the erase colour,
    // so after four frames about 0.32 of the first picture is left. An alpha of 1 or more takes
    // the full clear.
    if (c[3] < 1 && !clearcolor) {
        // Trails: a translucent quad of the erase colour over the last frame.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Maps the viewport to 0..100 in both directions, so the quad with corners at 0 and 100
        // covers it whatever its size in pixels.
        gluOrtho2D(0, 100, 100, 0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(c[0], c[1], c[2], c[3]);
        glBegin(GL_POLYGON);
        glVertex2f(0, 0);
        glVertex2f(100, 0);
        glVertex2f(100, 100);
        glVertex2f(0, 100);
        glEnd();
        glDisable(GL_BLEND);
        // Both matrices pushed above are popped again, each in its own mode, and the mode is left
        // at modelview.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // The colour buffer is kept for the trail, but the old depth values have to go or they
        // would hide parts of the new frame.
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    tzl_gl_report_error("erase");
    tzl_gl_render_leave(x);
    return 0;
}

// Weak, so a normal definition linked elsewhere takes its place. This one creates nothing: it
// answers the object bound to the key symbol, and null if there is none or it is not an engine
// object.
__attribute__((weak, visibility("default"))) void *tzl_gl_getscenegraph(symbol *name)
{
    symbol *key = is_empty(name) ? nullptr : tzl_gl_scenegraph_getscenegraph_sym(name);
    void *sg = key ? key->thing : nullptr;
    return sg && tzl_object_is(sg) ? sg : nullptr;
}

long orvane_render_init(void)
{
    return tzl_gl_render_init();
}

// Looks in the global registry, so it also finds textures made by other objects. An object of
// another class under the same name gives null.
void *tzl_gl_render_lookuptexture(t_tzl_gl_render *, symbol *name)
{
    if (is_empty(name)) return nullptr;
    void *o = tzl_object_findregistered(name);
    return o && tzl_object_classname(o) == S.texture_class ? o : nullptr;
}

// Finds or makes the texture called name. A new one is added to the object's list, which owns it
// from then on; an existing one is returned with its settings unchanged and is not added.
void *tzl_gl_render_newtexture(t_tzl_gl_render *x, symbol *name)
{
    if (!x || is_empty(name)) return nullptr;
    if (void *tex = tzl_gl_render_lookuptexture(x, name)) return tex;
    // The texture is made even when the frame cannot be entered. The result is remembered so that
    // tzl_gl_render_leave is called only to match a successful enter.
    const bool entered = tzl_gl_render_enter(x) == 0;
    void *tex = tzl_object_new(S.texture_class, x->drawto);
    if (tex) {
        tzl_attr_setsym(tex, S.name, name);
        // A texture without a name of its own is registered here, to be found by it; a
        // name another object holds gives no texture.
        if (tzl_object_findregistered(name) != tex && !tzl_object_register(tex, name)) {
            tzl_object_free(tex);
            tex = nullptr;
        }
    }
    if (tex) {
        linklist_append(x->texturelist, tex);
        tzl_attr_setlong(tex, S.rectangle, 0);
        symbol *const wrap[3] = {S.repeat, S.repeat, S.repeat};
        tzl_attr_setsym_array(tex, S.wrap, 3, wrap);
        tzl_attr_setlong(tex, S.flip, 0);
        tzl_attr_setsym(tex, S.mode, S.stat);
        send_bare(tex, S.dest_changed);
        send_obj(tex, S.render_ptr, x);
        // Bound and unbound once on unit 0 before the frame is left, so the texture has already
        // been through a bind in this context when it is first used.
        send_long(tex, S.bind, 0);
        send_long(tex, S.unbind, 0);
    } else {
        object_error(nullptr, "tzl.gl.render: couldn't create texture %s!", name_of(name));
    }
    if (entered) tzl_gl_render_leave(x);
    return tex;
}

long tzl_gl_render_dobindtexture(t_tzl_gl_render *x, symbol *name, long unit)
{
    return x ? bind_or_unbind(x, name, unit, S.bind) : kInvalidPtr;
}

long tzl_gl_render_dounbindtexture(t_tzl_gl_render *x, symbol *name, long unit)
{
    if (!x) return kInvalidPtr;
    // With tex_map set, automatic texture coordinates for S and T are turned off before the
    // unbind. The name test matches the one in bind_or_unbind, so a name that means no texture
    // leaves the GL state alone.
    if (x->ob3d && x->ob3d->tex_map && !is_empty(name) && name != S.none) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    return bind_or_unbind(x, name, unit, S.unbind);
}

}  // extern "C"
