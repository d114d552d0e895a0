// The slab class: its inputs (matrices into its own textures, or other textures by
// name), its outputs adapting to input 0, its shader and the messages passed to it, the
// attributes that rebuild its geometry, and the draw step the drawing sequence runs.
#include <GL/gl.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "orvane_glslab_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glslab.h"

namespace slab_internal {

// The symbols are looked up once, on the first call, and kept in a function-local static. The code
// below compares symbols by pointer, as in x->type == names().auto_, which relies on gensym giving
// the same symbol for the same name.
Names &names()
{
    static Names n = [] {
        Names v;
        v.classname = gensym("tzl_gl_slab");
        v.empty = gensym("");
        v.quad = gensym("quad");
        v.grid = gensym("grid");
        v.edges = gensym("edges");
        v.tri = gensym("tri");
        v.argb = gensym("argb");
        v.uyvy = gensym("uyvy");
        v.auto_ = gensym("auto");
        v.color = gensym("color");
        v.texture = gensym("texture");
        v.capture = gensym("capture");
        v.automatic = gensym("automatic");
        v.recalc = gensym("recalc");
        v.dim = gensym("dim");
        v.type = gensym("type");
        v.flip = gensym("flip");
        v.defaultimage = gensym("defaultimage");
        v.black = gensym("black");
        v.capture_depthbits = gensym("capture_depthbits");
        v.rectangle = gensym("rectangle");
        v.colormode = gensym("colormode");
        v.drawto = gensym("drawto");
        v.name = gensym("name");
        v.file = gensym("file");
        v.param = gensym("param");
        v.bind = gensym("bind");
        v.unbind = gensym("unbind");
        v.getinfo = gensym("getinfo");
        v.tzl_matrix = gensym("tzl_matrix");
        v.texture_class = gensym("tzl_gl_texture");
        v.getvaluetext = gensym("getvaluetext");
        v.build_reset = gensym("build_reset");
        return v;
    }();
    return n;
}

}  // namespace slab_internal

using namespace slab_internal;

namespace {

// Null until tzl_gl_slab_init has registered the class; tzl_gl_slab_new runs that function before
// it allocates from here.
t_tzl_class *g_class = nullptr;

using tzl_gl::as_method;

bool is_empty(symbol *s)
{
    return !s || !s->name[0];
}

// Gives the first destination name. While the slab has no 3D-object record yet, or its destination
// list is empty, the answer is the empty symbol, so the result can go straight to a constructor.
symbol *drawto_of(t_tzl_gl_slab *x)
{
    return x->ob3d && x->ob3d->drawto[0] ? x->ob3d->drawto[0] : names().empty;
}

// A texture of the slab's own is found again by a unique registered name.
void name_texture(void *t, symbol *name)
{
    if (!t) return;
    tzl_attr_setsym(t, names().name, name);
    // Registering is skipped when the name already leads to this object, so giving the same name
    // twice leaves the registry as it is.
    if (tzl_object_findregistered(name) != t) tzl_object_register(t, name);
}

// A null or unregistered texture gives the empty symbol, which lets recalc and out_name_get fill
// their lists without checking each slot.
symbol *texture_name(void *t)
{
    symbol *s = t ? tzl_object_findregisteredname(t) : nullptr;
    return s ? s : names().empty;
}

// Fills slots after construction, when drawto_of can read the destination from the 3D-object
// record. The caller must store the result in input_textures, since that array is what
// tzl_gl_slab_free walks.
void *new_input_texture(t_tzl_gl_slab *x)
{
    void *t = tzl_gl_texture_new(drawto_of(x));
    if (!t) return nullptr;
    name_texture(t, symbol_unique());
    tzl_attr_setsym(t, names().defaultimage, names().black);
    return t;
}

void output_defaults(t_tzl_gl_slab *x, void *t)
{
    tzl_attr_setlong(t, names().flip, 0);
    tzl_attr_setsym(t, names().defaultimage, names().black);
    tzl_attr_setlong(t, names().capture_depthbits, 0);
    (void)x;
}

// The callback is a plain function pointer, so the lambdas passed in cannot capture anything and
// get their data through arg instead. Empty slots are skipped.
void each_output(t_tzl_gl_slab *x, void (*fn)(void *t, void *arg), void *arg)
{
    for (void *t : x->output_textures)
        if (t) fn(t, arg);
}

void set_output_dims(t_tzl_gl_slab *x)
{
    each_output(
        x, [](void *t, void *d) { tzl_attr_setlong_array(t, names().dim, 2, static_cast<long *>(d)); },
        x->dim);
}

// An empty or null type leaves the outputs as they are.
void set_output_types(t_tzl_gl_slab *x, symbol *type)
{
    if (is_empty(type)) return;
    each_output(
        x, [](void *t, void *s) { tzl_attr_setsym(t, names().type, static_cast<symbol *>(s)); }, type);
}

// Outputs follow an input of the given size and type.
void adapt_to(t_tzl_gl_slab *x, long width, long height, symbol *type)
{
    if (x->adapt == 1) {
        // Adding 0.5 before the cast rounds to the nearest whole number: a width of 321 with a
        // scale of 0.5 gives 160.5, then 161.0, so 161. A plain cast would give 160.
        x->dim[0] = (long)(std::fabs((double)width * x->dimscale[0]) + 0.5);
        x->dim[1] = (long)(std::fabs((double)height * x->dimscale[1]) + 0.5);
        set_output_dims(x);
    }
    // Size and type follow the input independently. With adapt at 0 and type at auto, the outputs
    // keep their size but still take the type of the input.
    if (x->type == names().auto_) set_output_types(x, type);
}

// The array starts as zeros and has room for three dimensions, of which the first two are used as
// width and height.
void adapt_to_texture(t_tzl_gl_slab *x, void *t)
{
    long dim[3] = {0, 0, 0};
    tzl_attr_getlong_array(t, names().dim, 3, dim);
    adapt_to(x, dim[0], dim[1], tzl_attr_getsym(t, names().type));
}

void notify_recalc(t_tzl_gl_slab *x)
{
    tzl_object_notify(x, names().recalc, nullptr);
}

// Copies at most max values and leaves the rest of the field alone. For a rect of 0 0 1 1, the
// single value 0.5 gives 0.5 0 1 1 and sets changed. The flag is only ever raised here, so the
// caller must start it at false.
long floats_into(float *field, long max, long ac, const atom *av, bool *changed)
{
    for (long i = 0; i < std::min(ac, max); ++i) {
        const float v = (float)atom_getfloat(av + i);
        if (v != field[i]) *changed = true;
        field[i] = v;
    }
    return 0;
}

// ---- Attribute setters ----

#define SLAB_SETTER(fn) long fn(t_tzl_gl_slab *x, void *, long ac, atom *av)

// Each value is raised to at least 1, and a short list changes only the leading dimension: on 256
// 256, the list 0 480 gives 1 480, while 64 alone gives 64 256. With adapt on, the size set here
// lasts until the next input 0 arrives and adapt_to replaces it.
SLAB_SETTER(dim_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    for (long i = 0; i < std::min(ac, 2L); ++i) {
        const long v = std::max(atom_getlong(av + i), 1L);
        changed |= v != x->dim[i];
        x->dim[i] = v;
    }
    if (changed) {
        set_output_dims(x);
        tzl_gl_slab_recalc(x);
    }
    return 0;
}

// Negative factors become 0. The recalc below does not resize the outputs; adapt_to applies the
// new factors the next time an input sets the size.
SLAB_SETTER(dimscale_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    for (long i = 0; i < std::min(ac, 2L); ++i) {
        const double v = std::max(atom_getfloat(av + i), 0.0);
        changed |= v != x->dimscale[i];
        x->dimscale[i] = v;
    }
    if (changed) tzl_gl_slab_recalc(x);
    return 0;
}

SLAB_SETTER(adapt_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    const long v = atom_getlong(av) > 0 ? 1 : 0;
    if (v == x->adapt) return 0;
    x->adapt = v;
    return tzl_gl_slab_recalc(x);
}

// A fixed type goes to the outputs at once. Going back to auto leaves their present type in place
// until adapt_to next receives one from an input. Lists that do not start with a symbol are
// ignored.
SLAB_SETTER(type_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || atom_gettype(av) != atomtype_sym) return 0;
    symbol *t = atom_getsym(av);
    if (t == x->type) return 0;
    x->type = t;
    if (t != names().auto_) set_output_types(x, t);
    return tzl_gl_slab_recalc(x);
}

// For setters whose value changes the geometry. The points are made anew before recalc, so that
// whoever recalc notifies finds the new ones.
long rebuild(t_tzl_gl_slab *x)
{
    tzl_gl_slab_make_points(x);
    return tzl_gl_slab_recalc(x);
}

SLAB_SETTER(subdiv_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    for (long i = 0; i < std::min(ac, 2L); ++i) {
        const long v = std::max(atom_getlong(av + i), 1L);
        changed |= v != x->subdiv[i];
        x->subdiv[i] = v;
    }
    return changed ? rebuild(x) : 0;
}

// An atom that is not a symbol becomes null, which matches none of the four shapes and so takes
// the same error path as an unknown name. The old shape stays, and the setter still returns 0.
SLAB_SETTER(shape_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    symbol *s = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (s != names().tri && s != names().quad && s != names().grid && s != names().edges) {
        tzl_gl_object_error(x, "tzl.gl.slab: invalid shape specified.");
        return 0;
    }
    if (s == x->shape) return 0;
    x->shape = s;
    return rebuild(x);
}

SLAB_SETTER(displaylist_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    const long v = atom_getlong(av);
    if (v == x->displaylist) return 0;
    x->displaylist = v;
    return tzl_gl_slab_recalc(x);
}

SLAB_SETTER(depth_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    floats_into(&x->depth, 1, ac, av, &changed);
    return changed ? rebuild(x) : 0;
}

SLAB_SETTER(rect_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    floats_into(x->rect, 4, ac, av, &changed);
    return changed ? rebuild(x) : 0;
}

SLAB_SETTER(texrect_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    floats_into(x->texrect, TZL_GL_SLAB_MAX * 4, ac, av, &changed);
    return changed ? rebuild(x) : 0;
}

// Shared by edges and wrap, whose values are stored as 0 or 1. The points are rebuilt only for the
// edges shape; for other shapes a recalc is enough. The null check on x must come before field is
// used, because both callers pass a null field along with a null slab.
long switches_set(t_tzl_gl_slab *x, long *field, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    for (long i = 0; i < std::min(ac, 4L); ++i) {
        const long v = atom_getlong(av + i) > 0 ? 1 : 0;
        changed |= v != field[i];
        field[i] = v;
    }
    if (!changed) return 0;
    if (x->shape == names().edges) tzl_gl_slab_make_points(x);
    return tzl_gl_slab_recalc(x);
}

SLAB_SETTER(edges_set)
{
    return switches_set(x, x ? x->edges : nullptr, ac, av);
}

SLAB_SETTER(wrap_set)
{
    return switches_set(x, x ? x->wrap : nullptr, ac, av);
}

// The count is held between 1 and TZL_GL_SLAB_MAX, the size of the input arrays. The recalc sees
// that coord_sets no longer matches and rebuilds the geometry. Textures in slots above a lowered
// count are kept, and are used again if the count grows.
SLAB_SETTER(inputs_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    const long v = std::clamp(atom_getlong(av), 1L, (long)TZL_GL_SLAB_MAX);
    if (v == x->inputs) return 0;
    x->inputs = v;
    return tzl_gl_slab_recalc(x);
}

// The new texture starts with the slab's present size and rectangle setting. A type is set only
// when the slab has a fixed one; under auto it is left for adapt_to.
void *new_output_texture(t_tzl_gl_slab *x)
{
    void *t = tzl_object_new(names().texture_class, drawto_of(x));
    if (!t) return nullptr;
    name_texture(t, symbol_unique());
    tzl_attr_setlong_array(t, names().dim, 2, x->dim);
    output_defaults(x, t);
    tzl_attr_setlong(t, names().rectangle, x->rectangle);
    if (x->type != names().auto_) tzl_attr_setsym(t, names().type, x->type);
    return t;
}

// Slot 0 is never touched, as the clamp keeps the count at 1 or more and the loop starts at 1.
// Going from 1 to 3 makes textures in slots 1 and 2; going on to 2 frees slot 2 and clears it, so
// that tzl_gl_slab_free does not free it again.
SLAB_SETTER(outputs_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    const long v = std::clamp(atom_getlong(av), 1L, (long)TZL_GL_SLAB_MAX);
    if (v == x->outputs) return 0;
    x->outputs = v;
    for (long i = 1; i < TZL_GL_SLAB_MAX; ++i) {
        void *&t = x->output_textures[i];
        if (i < v && !t)
            t = new_output_texture(x);
        else if (i >= v && t) {
            tzl_object_free(t);
            t = nullptr;
        }
    }
    return tzl_gl_slab_recalc(x);
}

// The file name lives in the shader, not in the slab, so without a shader the answer is the empty
// symbol. A block supplied by the caller is written in place and must hold at least one atom.
long file_get(t_tzl_gl_slab *x, void *, long *ac, atom **av)
{
    if (!x || !ac || !av) return TZL_ERR_INVALID_PTR;
    if (!*av) *av = static_cast<atom *>(tzl_getbytes((long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    symbol *f = x->shader ? tzl_attr_getsym(x->shader, names().file) : nullptr;
    atom_setsym(*av, f ? f : names().empty);
    *ac = 1;
    return 0;
}

SLAB_SETTER(file_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!x->shader || ac < 1) return 0;
    if (atom_gettype(av) == atomtype_sym) tzl_attr_setsym(x->shader, names().file, atom_getsym(av));
    return tzl_gl_slab_recalc(x);
}

// An unknown mode is reported and the old one kept. A new mode also changes how
// tzl_gl_slab_tzl_matrix works out the output width, but only from the next matrix on.
SLAB_SETTER(colormode_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    symbol *s = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (s != names().argb && s != names().uyvy) {
        tzl_gl_object_error(x, "tzl.gl.slab: invalid colormode specified.");
        return 0;
    }
    if (s == x->colormode) return 0;
    x->colormode = s;
    for (long i = 0; i < x->inputs; ++i)
        if (x->input_textures[i]) tzl_attr_setsym(x->input_textures[i], names().colormode, s);
    return tzl_gl_slab_recalc(x);
}

// A negative only means all slots, otherwise it is the zero-based slot to address. A slot with an
// input name takes its picture from a texture outside the slab, so its own texture is passed over.
void send_to_inputs(t_tzl_gl_slab *x, long only, symbol *msg, long argc, atom *argv)
{
    for (long i = 0; i < TZL_GL_SLAB_MAX; ++i) {
        if (only >= 0 && i != only) continue;
        void *t = x->input_textures[i];
        if (t && is_empty(x->input_names[i])) tzl_object_method_typed(t, msg, argc, argv, nullptr);
    }
}

// There is no test for an unchanged value and no recalc: setting the same value again sends it to
// the textures again.
SLAB_SETTER(rectangle_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1) return 0;
    x->rectangle = atom_getlong(av);
    send_to_inputs(x, -1, names().rectangle, 1, av);
    each_output(
        x,
        [](void *t, void *a) {
            tzl_object_method_typed(t, names().rectangle, 1, static_cast<atom *>(a), nullptr);
        },
        av);
    return 0;
}

// Answers one name per output. A block supplied by the caller must therefore have room for
// x->outputs atoms; with a null *av, one of that size is allocated here.
long out_name_get(t_tzl_gl_slab *x, void *, long *ac, atom **av)
{
    if (!x || !ac || !av) return TZL_ERR_INVALID_PTR;
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(x->outputs * (long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    for (long i = 0; i < x->outputs; ++i) atom_setsym(*av + i, texture_name(x->output_textures[i]));
    *ac = x->outputs;
    return 0;
}

// Names go to the outputs in order. An empty or non-symbol entry leaves that output's name alone,
// so later entries keep their positions, and names beyond the output count are ignored.
SLAB_SETTER(out_name_set)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    for (long i = 0; i < std::min(ac, x->outputs); ++i)
        if (atom_gettype(av + i) == atomtype_sym && !is_empty(atom_getsym(av + i)))
            name_texture(x->output_textures[i], atom_getsym(av + i));
    return 0;
}

#undef SLAB_SETTER

// ---- Messages ----

long param_message(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    if (x->shader) tzl_object_method_typed(x->shader, names().param, argc, argv, nullptr);
    return 0;
}

// The shader stays the property of the slab, which frees it in tzl_gl_slab_free; the caller must
// not free it. The same holds for the texture from get_output.
void *get_shader(t_tzl_gl_slab *x)
{
    return x->shader;
}

void *get_output(t_tzl_gl_slab *x)
{
    return x->output_textures[0];
}

// Answers dest_changed and dest_closing, so that both messages are accepted while the slab's
// textures and shader stay untouched.
long no_effect(t_tzl_gl_slab *)
{
    return 0;
}

void *register_message(t_tzl_gl_slab *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// An optional leading number, counted from 1, picks one input; without it the message goes to all
// of them. The list 2 flip 1 sets only to 1 and sends flip with the argument 1 to the second slot.
// A number out of range drops the whole message.
long sendinput(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    long only = -1;
    if (argc > 0 && (atom_gettype(argv) == atomtype_long || atom_gettype(argv) == atomtype_float)) {
        const long n = atom_getlong(argv);
        if (n < 1 || n > TZL_GL_SLAB_MAX) return 0;
        only = n - 1;
        ++argv, --argc;
    }
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return 0;
    send_to_inputs(x, only, atom_getsym(argv), argc - 1, argv + 1);
    return 0;
}

long sendoutput(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return 0;
    for (void *t : x->output_textures) {
        // outputs_set fills the slots from the front and clears them from its new count up, so the
        // first empty slot is taken as the end of the list.
        if (!t) break;
        tzl_object_method_typed(t, atom_getsym(argv), argc - 1, argv + 1, nullptr);
    }
    return 0;
}

long sendshader(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    if (!x->shader || argc < 1 || atom_gettype(argv) != atomtype_sym) return 0;
    tzl_object_method_typed(x->shader, atom_getsym(argv), argc - 1, argv + 1, nullptr);
    return 0;
}

// Passes the message on under its own name s, which is how one function can serve read, dump and
// dispose.
long to_shader(t_tzl_gl_slab *x, symbol *s, long argc, atom *argv)
{
    if (x->shader) tzl_object_method_typed(x->shader, s, argc, argv, nullptr);
    return 0;
}

// Works like to_shader, but hands over rv as well, so the shader's answer travels back to the
// sender.
long ask_shader(t_tzl_gl_slab *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (x->shader) tzl_object_method_typed(x->shader, s, argc, argv, rv);
    return 0;
}

long build_reset(t_tzl_gl_slab *x)
{
    return x->shader ? tzl_gl_shader_build_reset(static_cast<tzl_gl_shader *>(x->shader), x) : 0;
}

// Clearing the pointer lets compile, draw and free all call this without freeing the same text
// twice.
void release_pending(t_tzl_gl_slab *x)
{
    if (x->pending_text) sysmem_freeptr(x->pending_text);
    x->pending_text = nullptr;
}

void *slab_new_atoms(long argc, atom *argv)
{
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : names().empty;
    return tzl_gl_slab_new(dest);
}

}  // namespace

extern "C" {

// The common last step of the setters and input messages. It brings the geometry in line with the
// input count, makes missing input textures, publishes the names of the inputs and outputs as the
// texture and capture attributes, and then notifies. It reads the slab's fields as they stand, so
// callers must store their changes first.
long tzl_gl_slab_recalc(t_tzl_gl_slab *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The points carry one set of texture coordinates per input, so a new input count makes the
    // old geometry useless. It is released, the new count recorded and the points made again.
    if (x->coord_sets != x->inputs) {
        tzl_gl_slab_release_geometry(x);
        x->coord_sets = x->inputs;
        tzl_gl_slab_make_points(x);
    }
    symbol *inputs[TZL_GL_SLAB_MAX];
    for (long i = 0; i < x->inputs; ++i) {
        if (!x->input_textures[i]) {
            x->input_textures[i] = new_input_texture(x);
            if (x->input_textures[i]) tzl_attr_setlong(x->input_textures[i], names().rectangle, x->rectangle);
        }
        // A slot last fed by a matrix uses the slab's own texture, into which the matrix was sent.
        // Otherwise the name of an outside texture is used, and a slot that was never fed gives
        // the empty symbol.
        inputs[i] = x->matrix_input[i]             ? texture_name(x->input_textures[i])
                    : !is_empty(x->input_names[i]) ? x->input_names[i]
                                                   : names().empty;
    }
    tzl_attr_setsym_array(x, names().texture, x->inputs, inputs);
    symbol *outputs[TZL_GL_SLAB_MAX];
    for (long i = 0; i < x->outputs; ++i) outputs[i] = texture_name(x->output_textures[i]);
    tzl_attr_setsym_array(x, names().capture, x->outputs, outputs);
    tzl_attr_setlong(x, names().automatic, 0);
    // Sent after the attributes are set, so that a listener reading them sees the new names.
    notify_recalc(x);
    return 0;
}

// With activeinput at 0, the names go to slots 0, 1, 2 and so on. With any other value, only the
// first name is used and goes to that slot. The slab keeps just the name of an outside texture and
// does not own it, so tzl_gl_slab_free leaves that texture alone.
long tzl_gl_slab_tzl_gl_texture(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv) return 0;
    const long count = x->activeinput ? 1 : std::min(argc, (long)TZL_GL_SLAB_MAX);
    // Only a list can raise the input count, and it never lowers it: three names sent to a slab
    // with two inputs give three, and the recalc at the end then rebuilds the coordinate sets.
    if (!x->activeinput && x->inputs < count) x->inputs = count;
    for (long k = 0; k < count; ++k) {
        const atom *a = argv + k;
        // An atom that is not a symbol is skipped but still uses up its position, so the names
        // after it keep their slots.
        if (atom_gettype(a) != atomtype_sym) continue;
        symbol *name = atom_getsym(a);
        if (is_empty(name)) return 0;
        void *t = tzl_object_findregistered(name);
        if (!t) {
            tzl_gl_object_error(x, "tzl.gl.slab: couldn't get texture object!");
            return TZL_ERR_GENERIC;
        }
        const long i = x->activeinput ? x->activeinput : k;
        // activeinput is an attribute without a setter of its own, so nothing has limited it
        // before it is used as an index.
        if (i < 0 || i >= TZL_GL_SLAB_MAX) continue;
        x->input_names[i] = name;
        x->matrix_input[i] = 0;
        // Only slot 0 decides the size and type of the outputs; textures on other slots leave them
        // alone.
        if (i == 0) adapt_to_texture(x, t);
    }
    return tzl_gl_slab_recalc(x);
}

// The matrix is found by its registered name and sent on to the slab's own texture for the active
// slot. Unlike tzl_gl_slab_tzl_gl_texture, this fills one slot per message and leaves the input
// count as it is.
long tzl_gl_slab_tzl_matrix(t_tzl_gl_slab *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    void *m = tzl_object_findregistered(atom_getsym(argv));
    if (!m) {
        tzl_gl_object_error(x, "tzl.gl.slab: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    const long i = x->activeinput;
    if (i < 0 || i >= TZL_GL_SLAB_MAX) return 0;
    x->matrix_input[i] = 1;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(m, names().getinfo, &info);
    // Normally input 0 sets the outputs. The very first matrix does so on whichever slot it
    // arrives, so that the outputs do not stay at their starting size while input 0 is still
    // unfed.
    if (i == 0 || x->first_matrix) {
        // In uyvy one matrix cell carries two pixels, so a matrix 160 cells wide makes the outputs
        // adapt to a width of 320. A matrix with one dimension counts as having a height of 1.
        const long width = info.dim[0] * (x->colormode == names().uyvy ? 2 : 1);
        adapt_to(x, width, info.dimcount > 1 ? info.dim[1] : 1, info.type);
    }
    // Dropping the name of an earlier outside texture also makes the slot reachable again for
    // send_to_inputs.
    x->input_names[i] = nullptr;
    if (!x->input_textures[i]) x->input_textures[i] = new_input_texture(x);
    if (x->input_textures[i])
        tzl_object_method_typed(x->input_textures[i], names().tzl_matrix, 1, argv, nullptr);
    x->first_matrix = 0;
    return tzl_gl_slab_recalc(x);
}

// Fetches the text from the given object and has the shader read it. The text belongs to this
// function from then on: it is freed on success or when there is no shader, and kept in
// pending_text when reading fails.
long tzl_gl_slab_compile(t_tzl_gl_slab *x, void *text_object)
{
    if (!x || !text_object) return TZL_ERR_INVALID_PTR;
    long size = 0;
    char *text = nullptr;
    object_method(text_object, names().getvaluetext, &size, &text);
    if (!text) return TZL_ERR_GENERIC;
    // An older text still waiting must go, or the next draw would read it over the newer one.
    release_pending(x);
    if (!x->shader) {
        sysmem_freeptr(text);
        return TZL_ERR_GENERIC;
    }
    auto *shader = static_cast<tzl_gl_shader *>(x->shader);
    // Has to run before the new text is read, while the shader still has the parameters of the old
    // program.
    tzl_gl_shader_cache_params(shader);
    const long result = tzl_gl_shader_read_buffer(shader, text);
    // A nonzero result may not be final: the text is kept and tzl_gl_slab_draw reads it once more.
    // The caller still gets the result of this first attempt.
    if (result)
        x->pending_text = text;
    else
        sysmem_freeptr(text);
    return result;
}

// Runs as the ob3d_draw message and issues GL calls directly, so a GL context must be current. It
// sets up a flat projection, reads a text left waiting by tzl_gl_slab_compile, and draws the
// geometry between binding and unbinding the shader.
long tzl_gl_slab_draw(t_tzl_gl_slab *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 0 to 1 in both directions onto the whole viewport, which is why the starting rect of 0
    // 0 1 1 fills the output. The matrix mode then goes back to modelview for the drawing that
    // follows.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    long result = 0;
    auto *shader = static_cast<tzl_gl_shader *>(x->shader);
    // Read before the bind, so that a successful second attempt already shows in this frame. The
    // text is released whatever the result, so a faulty one is not read again on each frame.
    // Drawing goes on after a failure, and the error is returned at the end.
    if (x->pending_text) {
        result = shader ? tzl_gl_shader_read_buffer(shader, x->pending_text) : TZL_ERR_GENERIC;
        release_pending(x);
    }
    atom self;
    atom_setobj(&self, x);
    if (shader) tzl_gl_shader_bind(shader, names().bind, 1, &self);
    tzl_gl_slab_draw_grid(x);
    if (shader) tzl_gl_shader_unbind(shader, names().unbind, 1, &self);
    return result;
}

// The setter of the drawto attribute. The slab's own destination changes first, and the shader and
// textures then get the same list, because they were made for the old destination.
long tzl_gl_slab_drawto_filter(t_tzl_gl_slab *x, void *attr, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const long result = tzl_ob3d_dest_name_set(x, attr, argc, argv);
    // When the slab's own change fails or there are no arguments, nothing is passed on, so shader
    // and textures are not moved away from the slab's destination.
    if (result || argc < 1 || !argv) return result;
    if (x->shader) tzl_object_method_typed(x->shader, names().drawto, argc, argv, nullptr);
    for (long i = 0; i < x->outputs; ++i)
        if (x->output_textures[i])
            tzl_object_method_typed(x->output_textures[i], names().drawto, argc, argv, nullptr);
    for (long i = 0; i < x->inputs; ++i)
        if (x->input_textures[i])
            tzl_object_method_typed(x->input_textures[i], names().drawto, argc, argv, nullptr);
    return 0;
}

// Gives the fields their starting values, makes the textures and the shader, and only then creates
// the 3D-object record. The textures are made from dest directly, because drawto_of has no record
// to read yet. A null dest is treated as the empty name.
t_tzl_gl_slab *tzl_gl_slab_new(symbol *dest)
{
    if (tzl_gl_slab_init()) return nullptr;
    auto *x = static_cast<t_tzl_gl_slab *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    if (!dest) dest = names().empty;
    x->shape = names().quad;
    x->type = names().auto_;
    x->adapt = 1;
    // Equal to the input count, so the first recalc finds nothing to rebuild; that is why the
    // points are made by an explicit call near the end.
    x->coord_sets = 2;
    x->inputs = 2;
    x->outputs = 1;
    for (long &e : x->edges) e = 1;
    x->subdiv[0] = x->subdiv[1] = 1;
    x->dim[0] = x->dim[1] = 256;
    x->dimscale[0] = x->dimscale[1] = 1;
    const float unit[4] = {0, 0, 1, 1};
    memcpy(x->rect, unit, sizeof unit);
    for (long i = 0; i < TZL_GL_SLAB_MAX; ++i) memcpy(x->texrect + 4 * i, unit, sizeof unit);
    x->rectangle = 1;
    x->colormode = names().argb;
    x->first_matrix = 1;
    // Made before the 3D-object record, on the destination given.
    for (long i = 0; i < 2; ++i)
        if ((x->input_textures[i] = tzl_gl_texture_new(dest))) {
            name_texture(x->input_textures[i], symbol_unique());
            tzl_attr_setsym(x->input_textures[i], names().defaultimage, names().black);
        }
    if ((x->output_textures[0] = tzl_gl_texture_new(dest))) {
        name_texture(x->output_textures[0], symbol_unique());
        output_defaults(x, x->output_textures[0]);
    }
    if ((x->shader = tzl_gl_shader_new(dest))) name_texture(x->shader, symbol_unique());
    // On failure the half-built slab goes through tzl_object_free. tzl_gl_slab_free checks each
    // texture, the shader and the record for null, so it copes with whatever has been made so far.
    if (!tzl_ob3d_new(x, dest)) {
        tzl_object_free(x);
        return nullptr;
    }
    const float white[4] = {1, 1, 1, 1};
    tzl_attr_setfloat_array(x, names().color, 4, white);
    tzl_gl_slab_make_points(x);
    tzl_gl_slab_recalc(x);
    return x;
}

// Releases what the slab owns: the geometry, the textures of all slots rather than just the active
// counts, the shader, the 3D-object record and any waiting text. Each texture and shader pointer
// is cleared once freed. Input names are simply forgotten, as they refer to textures owned
// elsewhere.
void tzl_gl_slab_free(t_tzl_gl_slab *x)
{
    if (!x) return;
    tzl_gl_slab_release_geometry(x);
    for (long i = 0; i < TZL_GL_SLAB_MAX; ++i) {
        x->matrix_input[i] = 0;
        x->input_names[i] = nullptr;
        for (void **t : {&x->input_textures[i], &x->output_textures[i]}) {
            if (*t) tzl_object_free(*t);
            *t = nullptr;
        }
    }
    if (x->shader) tzl_object_free(x->shader);
    x->shader = nullptr;
    if (x->ob3d) tzl_ob3d_free(x);
    release_pending(x);
}

// Builds and registers the class once; later calls return 0 straight away. Methods are grouped in
// tables by the kind of call they need, since tzl_gl_add_methods applies one kind to a whole
// table.
long tzl_gl_slab_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_slab", as_method(slab_new_atoms), as_method(tzl_gl_slab_free),
                                   (long)sizeof(t_tzl_gl_slab), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_slab, ob3d), 0x188613)) return TZL_ERR_GENERIC;

    const tzl_gl_method_entry privates[] = {
        {as_method(register_message), "register"},
        {as_method(tzl_gl_slab_draw), "ob3d_draw"},
        {as_method(no_effect), "dest_changed"},
        {as_method(no_effect), "dest_closing"},
    };
    const tzl_gl_method_entry lists[] = {{as_method(tzl_gl_slab_tzl_matrix), "tzl_matrix"},
                                         {as_method(tzl_gl_slab_tzl_gl_texture), "tzl_gl_texture"},
                                         {as_method(param_message), "param"}};
    const tzl_gl_method_entry getters[] = {{as_method(get_shader), "get_shader"},
                                           {as_method(get_output), "get_output"}};
    const tzl_gl_method_entry deferred[] = {
        {as_method(sendinput), "sendinput"},   {as_method(sendoutput), "sendoutput"},
        {as_method(sendshader), "sendshader"}, {as_method(to_shader), "read"},
        {as_method(to_shader), "dump"},        {as_method(to_shader), "dispose"}};
    // All five share ask_shader and differ only in the message name, which it passes on to the
    // shader. They need the typed-answer kind because ask_shader takes an rv argument.
    const tzl_gl_method_entry answering[] = {{as_method(ask_shader), "getparamlist"},
                                             {as_method(ask_shader), "getparamtype"},
                                             {as_method(ask_shader), "getparamval"},
                                             {as_method(ask_shader), "getparamdefault"},
                                             {as_method(ask_shader), "getparamdescription"}};
    const tzl_gl_method_entry last[] = {{as_method(tzl_gl_slab_compile), "compile"},
                                        {as_method(build_reset), "build_reset"}};
    tzl_gl_add_methods(c, privates, TZL_METHOD_PRIVATE);
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
    tzl_gl_add_methods(c, getters, TZL_METHOD_PRIVATE);
    tzl_gl_add_methods(c, deferred, TZL_METHOD_DEFER_LOW);
    tzl_gl_add_methods(c, answering, TZL_METHOD_TYPED_ANSWER);
    tzl_gl_add_methods(c, last, TZL_METHOD_PRIVATE);

    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long readonly = TZL_ATTR_DEFER_GET | TZL_ATTR_NO_USER_SET;
#define SOFF(field) ((long)offsetof(t_tzl_gl_slab, field))
    const auto m = [](auto fn) { return as_method(fn); };
    // The entries with an offset and no getter are backed directly by a field of the slab, so the
    // type given must match the field. file and out_name have offset 0 and accessors of their own,
    // because their values live in the shader and the textures.
    const tzl_gl_attr_entry attrs[] = {
        {"dim", "long", user, nullptr, m(dim_set), SOFF(dim), 2},
        {"dimscale", "float64", user, nullptr, m(dimscale_set), SOFF(dimscale), 2},
        {"adapt", "long", user, nullptr, m(adapt_set), SOFF(adapt)},
        {"type", "symbol", user, nullptr, m(type_set), SOFF(type)},
        {"subdiv", "long", user, nullptr, m(subdiv_set), SOFF(subdiv), 2},
        {"shape", "symbol", user, nullptr, m(shape_set), SOFF(shape)},
        {"displaylist", "long", user, nullptr, m(displaylist_set), SOFF(displaylist)},
        {"depth", "float32", user, nullptr, m(depth_set), SOFF(depth)},
        {"rect", "float32", user, nullptr, m(rect_set), SOFF(rect), 4},
        {"texrect", "float32", user, nullptr, m(texrect_set), SOFF(texrect), TZL_GL_SLAB_MAX * 4},
        {"edges", "long", user, nullptr, m(edges_set), SOFF(edges), 4},
        {"wrap", "long", user, nullptr, m(wrap_set), SOFF(wrap), 4},
        {"inputs", "long", user, nullptr, m(inputs_set), SOFF(inputs)},
        {"outputs", "long", user, nullptr, m(outputs_set), SOFF(outputs)},
        {"file", "symbol", user, m(file_get), m(file_set), 0},
        {"colormode", "symbol", user, nullptr, m(colormode_set), SOFF(colormode)},
        {"activeinput", "long", user, nullptr, nullptr, SOFF(activeinput)},
        {"rectangle", "long", user, nullptr, m(rectangle_set), SOFF(rectangle)},
        {"out_name", "symbol", readonly, m(out_name_get), m(out_name_set), 0, TZL_GL_SLAB_MAX},
    };
#undef SOFF
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);
    constexpr bool basic = true, retired = true;
    const tzl_gl_attr_label labels[] = {
        {"dim", "Dim"},
        {"dimscale", "Dim Scale"},
        {"adapt", "Adapt", "onoff", nullptr, basic},
        {"type", "Type", "enum", "auto char long half float float16 float32"},
        {"subdiv", "Subdiv", nullptr, nullptr, false, retired},
        {"shape", "Shape", nullptr, nullptr, false, retired},
        {"displaylist", "Displaylist", nullptr, nullptr, false, retired},
        {"depth", "Depth", nullptr, nullptr, false, retired},
        {"rect", "Rect"},
        {"texrect", "Tex Rect"},
        {"edges", "Edges", nullptr, nullptr, false, retired},
        {"wrap", "Wrap", nullptr, nullptr, false, retired},
        {"inputs", "Inputs"},
        {"outputs", "Outputs"},
        {"file", "File", nullptr, nullptr, basic},
        {"colormode", "Colormode", "enum", "argb uyvy"},
        {"activeinput", "Active Input"},
        {"rectangle", "Rectangle", "onoff"},
    };
    tzl_gl_add_attr_labels(c, labels);
    tzl_class_attr_addattr_parse(c, "adapt", "default", "1");
    tzl_class_attr_addattr_parse(c, "outputs", "introduced", "\"7.0.0\"");
    // The destination is passed on to the shader and the textures.
    tzl_gl_add_offset_attr(
        c, {"drawto", "symbol", user, as_method(tzl_ob3d_attr_offset_array_get), m(tzl_gl_slab_drawto_filter),
            (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)});
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set only after registration has succeeded, so a failed attempt is not taken for a finished
    // one by the next call.
    g_class = c;
    return 0;
}

}  // extern "C"
