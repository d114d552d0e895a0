// The render object's drawing messages: geometry matrices by name ("tzl_matrix"),
// geometry chunks from drawables ("tzl_glchunk"), the primitive messages, the test
// pattern, the depth clear, the grabs into textures of its list, point sprites, and the
// texture coordinates of its drawings.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/render/orvane_glrender_internal.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace render_internal;

namespace {

constexpr long kError = TZL_ERR_GENERIC;
// Longer chains than this are taken for a loop.
constexpr long kMaxChunks = 1L << 20;

// The bad-object test comes before the class name is asked for, so a null or dead pointer answers
// false without being queried. Symbols are interned, which lets the class name be compared by
// pointer.
bool is_matrix(void *o)
{
    return o && !object_isnogood(o) && tzl_object_classname(o) == gensym("tzl_matrix");
}

// The matrix registered under a name, none for a name of anything else.
void *registered_matrix(symbol *name)
{
    // An empty name skips the lookup. The lookup may find an object of another class, so the class
    // is checked before the pointer is handed out as a matrix.
    void *o = is_empty(name) ? nullptr : tzl_object_findregistered(name);
    return is_matrix(o) ? o : nullptr;
}

// Sets the flag a word stands for and answers 1, or answers 0 for a word it does not know.
// parse_matrix_args drops the answer, so unknown words in a message pass without an error.
long ignore_flag(t_tzl_gl_matrix_cmd &cmd, symbol *word)
{
    if (word == gensym("ignore_textures")) return cmd.ignore_textures = 1;
    if (word == gensym("ignore_normals")) return cmd.ignore_normals = 1;
    if (word == gensym("ignore_colors")) return cmd.ignore_colors = 1;
    if (word == gensym("ignore_edges")) return cmd.ignore_edges = 1;
    return 0;
}

// Geometry name, then optionally an index name, a primitive and the ignore words.
long parse_matrix_args(long argc, atom *argv, t_tzl_gl_matrix_cmd &cmd)
{
    if (argc < 1 || !argv) return 0;
    symbol *name = atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    // An empty symbol leaves the geometry null without an error, while an atom that is no symbol
    // gives a null name and ends in the error below.
    if (!name || !is_empty(name)) {
        cmd.geometry = registered_matrix(name);
        if (!cmd.geometry) {
            object_error(nullptr, "tzl.gl.render: couldn't get geometry matrix object %s!", name_of(name));
            return kError;
        }
    }
    // `next` is the position where the primitive is expected. A second symbol that names a
    // registered matrix is the index and moves it to 2; an empty symbol holds the index's place
    // and moves it too. Any other symbol is itself the primitive: "geo tri_strip ignore_colors"
    // leaves next at 1, takes tri_strip as primitive and reads flags from 2, while "geo idx
    // tri_grid" takes idx as index and tri_grid from 2.
    long next = 1;
    if (argc > 1 && atom_gettype(argv + 1) == atomtype_sym) {
        symbol *second = atom_getsym(argv + 1);
        if (is_empty(second)) {
            next = 2;
        } else if (void *index = registered_matrix(second)) {
            cmd.index = index;
            next = 2;
        }
    }
    // Without a symbol here the primitive the caller put into the command stays in force.
    if (next < argc && atom_gettype(argv + next) == atomtype_sym) cmd.primitive = atom_getsym(argv + next);
    for (long i = next + 1; i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_sym) ignore_flag(cmd, atom_getsym(argv + i));
    return 0;
}

// Texture coordinates generated for the current texture, as the object's `tex_map` says.
void texgen_on(const t_ob3d *ob3d)
{
    // Values outside 1 to 3 leave texture generation as it is: 1 is object linear, 2 sphere map
    // and 3 eye linear.
    if (!ob3d || ob3d->tex_map < 1 || ob3d->tex_map > 3) return;
    const GLenum mode = ob3d->tex_map == 1 ? GL_OBJECT_LINEAR : ob3d->tex_map == 2 ? GL_SPHERE_MAP : GL_EYE_LINEAR;
    const GLenum plane = ob3d->tex_map == 1 ? GL_OBJECT_PLANE : GL_EYE_PLANE;
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, (GLint)mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, (GLint)mode);
    // Sphere mapping takes no planes. For mode 3 GL transforms the plane by the inverse of the
    // modelview matrix current at the call, so that matrix has to be in place before this runs.
    if (ob3d->tex_map != 2) {
        glTexGenfv(GL_S, plane, ob3d->tex_plane_s);
        glTexGenfv(GL_T, plane, ob3d->tex_plane_t);
    }
}

// A chunk's fields hold what a chunk holds: it is no object, its vertices are a matrix
// and its indices one or none. The chain must end.
bool is_chunk_chain(const tzl_glchunk *chunk)
{
    // Counting serves two ends: it stops a chain that runs in a circle, and it makes a null chain,
    // with a count of 0, answer false.
    long count = 0;
    for (const tzl_glchunk *c = chunk; c; c = c->next, ++count) {
        if (count >= kMaxChunks || !object_isnogood(const_cast<tzl_glchunk *>(c))) return false;
        if (!is_matrix(c->vertex_matrix) || (c->index_matrix && !is_matrix(c->index_matrix))) return false;
    }
    return count > 0;
}

// The 3D-object record an atom gives: a drawable's own, or a record whose drawable
// holds it.
void *record_of(const atom &a)
{
    if (atom_gettype(&a) != atomtype_obj) return nullptr;
    void *o = atom_getobj(&a);
    if (!o) return nullptr;
    // A live engine object is asked for its record. Anything else is taken as a record and
    // accepted only if its owner is a live object whose own record is this very pointer.
    if (!object_isnogood(o)) return tzl_ob3d_get(o);
    void *owner = static_cast<t_ob3d *>(o)->owner;
    return owner && !object_isnogood(owner) && tzl_ob3d_get(owner) == o ? o : nullptr;
}

// The record that the destination's scene graph names as current, or null while there is no scene
// graph.
void *current_ob3d(t_tzl_gl_render *x)
{
    void *sg = scenegraph(x);
    return sg ? tzl_object_method(sg, gensym("get_current_ob3d")) : nullptr;
}

// An opaque rectangle in the current projection, its corners given counterclockwise from the lower
// left; note that both x values come before the y values.
void quad(float x0, float x1, float y0, float y1, float r, float g, float b)
{
    glColor4f(r, g, b, 1);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// A message with integer atoms, to whatever kind of method answers it.
void send_longs(void *o, symbol *sel, long count, const long *values)
{
    // Holds for counts of 2 to 4: the array has four places, and the untyped call below reads the
    // first two values whatever the count.
    atom a[4];
    for (long i = 0; i < count; ++i) atom_setlong(a + i, values[i]);
    // The typed call comes first; when it answers with an error the same values go out again as
    // plain pointer-sized arguments, with 0 for the ones not given.
    if (tzl_object_method_typed(o, sel, count, a, nullptr) == 0) return;
    tzl_object_method(o, sel, as_ptr(values[0]), as_ptr(values[1]), as_ptr(count > 2 ? values[2] : 0),
                      as_ptr(count > 3 ? values[3] : 0));
}

// Shared by to_texture and depth_grab: finds the texture, makes the view's context current and
// sends the texture `msg` with the destination's size. The texture does the copying, and 0 means
// the message was sent, not that the copy succeeded.
long grab(t_tzl_gl_render *x, long argc, atom *argv, const char *msg, bool with_offsets)
{
    // The view may not exist before the first drawing, so it is set up on demand. It is tested
    // again because the setup's answer alone does not show that there is a view.
    if (!x->view && tzl_gl_render_setup(x)) return kError;
    if (!x->view) return kError;
    symbol *name = x->current_texture;
    long at = 0;
    // A leading symbol names the texture and shifts the offsets by one; without it the current
    // texture is used and offsets start at the first atom.
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym) name = atom_getsym(argv), at = 1;
    void *tex = tzl_gl_render_lookuptexture(x, name);
    if (!tex) {
        object_error(nullptr, "tzl.gl.render: to_texture cannot find texture named %s", name_of(name));
        return kError;
    }
    // The grab works on the current context, so the view's must be current before the texture gets
    // its message.
    tzl_object_method(x->view, gensym("make_current"));
    // For a 320 by 240 destination, "tex 10 20" with offsets sends 320 240 10 20. An offset that
    // is missing or not an integer stays 0.
    long values[4] = {x->dest_dim[0], x->dest_dim[1], 0, 0};
    for (long i = 0; with_offsets && i < 2 && at + i < argc; ++i)
        if (atom_gettype(argv + at + i) == atomtype_long) values[2 + i] = atom_getlong(argv + at + i);
    send_longs(tex, gensym(msg), with_offsets ? 4 : 2, values);
    return 0;
}

}  // namespace

namespace render_internal {

long drawinfo(t_tzl_gl_render *x, tzl_gl_drawinfo *di)
{
    // A weak function that is not linked in has a null address, so this test chooses between the
    // owner's function and the fallback below.
    if (tzl_gl_drawinfo_setup) return tzl_gl_drawinfo_setup(x, di);
    di->context = tzl_gl_get_context();
    di->ob3d = x->ob3d;
    return di->context ? 0 : TZL_ERR_INVALID_PTR;
}

void texcoord2f(tzl_gl_drawinfo *di, float s, float t)
{
    if (tzl_gl_texcoord2f) return tzl_gl_texcoord2f(di, s, t);
    const tzl_gl_support *support = di->context ? di->context->support : nullptr;
    tzl_gl_proctable *procs = _tzl_gl_get_proctable();
    // Without multitexturing the plain GL call sets the coordinate, which reaches texture unit 0.
    if (!support || !support->multitexture || !procs || !procs->MultiTexCoord2fARB) {
        glTexCoord2f(s, t);
        return;
    }
    const long counted = di->ob3d ? static_cast<t_ob3d *>(di->ob3d)->texturecount : 0;
    // The object's texture count limited to the units there are, but at least one: 8 units and 3
    // textures give 3, and no object or no textures still give 1.
    const long units = std::max(std::min(support->texture_units, counted), 1L);
    for (long unit = 0; unit < units; ++unit) procs->MultiTexCoord2fARB((GLenum)(GL_TEXTURE0 + unit), s, t);
}

// The size is repeated in the header's declaration, so adding a name means changing both.
const char *const kPrimitiveMessages[13] = {"points",    "lines",      "line_strip", "line_loop", "triangles",
                                            "tri_strip", "tri_fan",    "quads",      "quad_strip", "polygon",
                                            "tri_grid",  "quad_grid",  "point_sprite"};

void *m_draw_pixels(t_tzl_gl_render *, symbol *, long argc, atom *argv)
{
    long at = 0;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == gensym("tzl_matrix")) at = 1;
    if (at < argc && atom_gettype(argv + at) == atomtype_sym && !registered_matrix(atom_getsym(argv + at)))
        object_error(nullptr, "tzl.gl.render: draw_pixels: couldn't get matrix object!");
    return nullptr;
}

void *m_primitive(t_tzl_gl_render *x, symbol *s, long, atom *)
{
    tzl_gl_render_set_primitive(x, s);
    return nullptr;
}

}  // namespace render_internal

extern "C" {

// Draws one named matrix, either inside a drawing already under way or in one it opens itself.
// After the enter succeeds the path runs to the end even when the arguments are bad, so that
// whatever was begun, bound or entered is undone in reverse order.
long tzl_gl_render_tzl_matrix(t_tzl_gl_render *x, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    void *drawable = current_ob3d(x);
    const bool entered = !x->drawing;
    if (entered && tzl_gl_render_enter(x)) return kError;
    // Remembers whether the begin succeeded, since the end call below must be made only to match
    // it.
    const bool begun = drawable && render_hook_draw_begin && render_hook_draw_begin(drawable, 0) == 0;
    bool textured = false;
    // The object's own texture is bound only when this call opened the drawing; inside an outer
    // one the texture state is left as found.
    if (entered && !is_empty(x->current_texture)) {
        textured = tzl_gl_render_dobindtexture(x, x->current_texture, 0) == 0;
        if (textured) texgen_on(x->ob3d);
    }
    t_tzl_gl_matrix_cmd cmd{};
    // The object's primitive is the default, put in before parsing so that a primitive in the
    // message replaces it.
    cmd.primitive = x->primitive;
    long err = parse_matrix_args(argc, argv, cmd);
    if (!err) err = tzl_gl_render_draw_matrix_cmd(x, &cmd, drawable);
    // Unbinding turns the texture generation off again.
    if (textured) tzl_gl_render_dounbindtexture(x, x->current_texture, 0);
    if (begun && render_hook_draw_end) render_hook_draw_end(drawable, 0);
    if (entered) tzl_gl_render_leave(x);
    return err;
}

// Draws a linked chain of chunks, one matrix command each. The whole chain is checked first, so a
// bad chunk near its end means that nothing is drawn, not half of it.
long tzl_gl_render_glchunk(t_tzl_gl_render *x, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv) {
        object_error(nullptr, "tzl.gl.render: tzl_glchunk: no geometry chunk given.");
        return kError;
    }
    auto *chunk = atom_gettype(argv) == atomtype_obj ? static_cast<tzl_glchunk *>(atom_getobj(argv)) : nullptr;
    if (!is_chunk_chain(chunk)) {
        object_error(nullptr, "tzl.gl.render: tzl_glchunk: not a geometry chunk.");
        return kError;
    }
    // The record comes from the second atom if it gives one, then from the scene graph's current
    // object, then from the render object itself.
    void *ob3d = argc > 1 ? record_of(argv[1]) : nullptr;
    if (!ob3d) ob3d = current_ob3d(x);
    if (!ob3d) ob3d = x->ob3d;
    for (tzl_glchunk *c = chunk; c; c = c->next) {
        // A fresh command for each chunk keeps an index or ignore flag from carrying over to the
        // next one.
        t_tzl_gl_matrix_cmd cmd{};
        cmd.geometry = c->vertex_matrix;
        cmd.index = c->index_matrix;
        cmd.primitive = c->primitive;
        cmd.ignore_textures = (c->flags & TZL_GLCHUNK_IGNORE_TEXTURES) != 0;
        cmd.ignore_normals = (c->flags & TZL_GLCHUNK_IGNORE_NORMALS) != 0;
        cmd.ignore_colors = (c->flags & TZL_GLCHUNK_IGNORE_COLORS) != 0;
        cmd.ignore_edges = (c->flags & TZL_GLCHUNK_IGNORE_EDGES) != 0;
        tzl_gl_render_draw_matrix_cmd(x, &cmd, ob3d);
    }
    return 0;
}

long tzl_gl_render_depth_clear(t_tzl_gl_render *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (tzl_gl_render_enter(x)) return kError;
    glClear(GL_DEPTH_BUFFER_BIT);
    tzl_gl_render_leave(x);
    return 0;
}

long tzl_gl_render_test_pattern(t_tzl_gl_render *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (tzl_gl_render_enter(x)) return kError;
    // Tells attached objects before the pattern is drawn.
    tzl_object_notify(x, gensym("test"), nullptr);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps the destination to the unit square, so every coordinate below is a fraction of its
    // width or height. Both matrices are pushed first and popped at the end.
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Lighting, depth, blending and texture could each change the colours or hide a bar, so they
    // are off before anything is drawn.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    static const float bars[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    static const float under[7][3] = {{0, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}};
    // One seventh of the width: bar 2 runs from about 0.286 to 0.429.
    const float w = 0.14285713f;
    for (int i = 0; i < 7; ++i) {
        quad(i * w, (i + 1) * w, 0.33f, 1, bars[i][0], bars[i][1], bars[i][2]);
        // The narrow row beneath the bars, its full-intensity table scaled down to 75 percent.
        quad(i * w, (i + 1) * w, 0.25f, 0.33f, under[i][0] * 0.75f, under[i][1] * 0.75f, under[i][2] * 0.75f);
    }
    quad(0.178571f, 0.357143f, 0, 0.25f, 1, 1, 1);
    quad(0.809524f, 0.857143f, 0, 0.25f, 0.04f, 0.04f, 0.04f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    tzl_gl_report_error("test");
    tzl_gl_render_leave(x);
    return 0;
}

void tzl_gl_render_set_primitive(t_tzl_gl_render *x, symbol *primitive)
{
    if (!x || !primitive) return;
    x->primitive = primitive;
    // Any other primitive switches sprite mode off again, and the enable and disable functions
    // below then do nothing.
    x->point_sprite_mode = primitive == gensym("point_sprite") ? 1 : 0;
}

long tzl_gl_render_to_texture(t_tzl_gl_render *x, long argc, atom *argv)
{
    return x ? grab(x, argc, argv, "screen_grab", true) : TZL_ERR_INVALID_PTR;
}

long tzl_gl_render_depth_grab(t_tzl_gl_render *x, long argc, atom *argv)
{
    return x ? grab(x, argc, argv, "depth_grab", false) : TZL_ERR_INVALID_PTR;
}

void tzl_gl_render_point_sprites_enable(t_tzl_gl_render *x)
{
    if (!x || !x->point_sprite_mode || !(x->flags & TZL_GL_RENDER_POINT_SPRITES)) return;
    tzl_gl_proctable *procs = _tzl_gl_get_proctable();
    if (!procs || !procs->PointParameterfv || !procs->PointParameterf) return;
    procs->PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, x->point_atten);
    // The attribute is read afresh on each call and stored, because the size limit below uses the
    // same number.
    x->point_size = (float)tzl_attr_getfloat(x, gensym("point_size"));
    glPointSize(x->point_size);
    procs->PointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, x->point_fade);
    procs->PointParameterf(GL_POINT_SIZE_MIN, 0);
    // With the minimum at 0 and the maximum at the set size, distance attenuation can shrink a
    // point but not grow it past that size.
    procs->PointParameterf(GL_POINT_SIZE_MAX, x->point_size);
    // Makes GL run the texture coordinates across each point, so that a point shows the whole
    // texture instead of a single texel.
    glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
    glEnable(GL_POINT_SPRITE);
}

void tzl_gl_render_point_sprites_disable(t_tzl_gl_render *x)
{
    // The same mode and flag tests as on enabling, so both must be unchanged between the two calls
    // for the state to be undone.
    if (!x || !x->point_sprite_mode || !(x->flags & TZL_GL_RENDER_POINT_SPRITES)) return;
    glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, 0);
    glDisable(GL_POINT_SPRITE);
}

}  // extern "C"
