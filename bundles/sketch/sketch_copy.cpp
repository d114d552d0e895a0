// The sketch's pixel copies: another sketch's offscreen texture, or an image surface
// loaded into the sketch's texture object, drawn as one textured quad in nominal
// pixels with y growing downwards.
#include <GL/gl.h>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "sketch_draw.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

long int_arg(long argc, atom *argv, long i)
{
    // A missing argument reads 0, and fractions are cut towards zero: 2.9 gives 2 and -0.5 gives
    // 0.
    return i < argc ? (long)sketch_arg_float(argc, argv, i) : 0;
}

// The GL state the copy changes, put back afterwards.
struct SavedState {
    // Read as the object is constructed, so it must be declared before the first state change in
    // its block.
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), lighting = glIsEnabled(GL_LIGHTING),
              fog = glIsEnabled(GL_FOG), texture = glIsEnabled(GL_TEXTURE_2D);
    GLfloat color[4] = {1, 1, 1, 1};
    SavedState() { glGetFloatv(GL_CURRENT_COLOR, color); }
    static void put(GLenum cap, GLboolean on)
    {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }
    ~SavedState()
    {
        put(GL_DEPTH_TEST, depth);
        put(GL_LIGHTING, lighting);
        put(GL_FOG, fog);
        put(GL_TEXTURE_2D, texture);
        glColor4fv(color);
    }
};

}  // namespace

bool sketch_is_sketch(object *o)
{
    // Symbols are interned, so comparing pointers compares the class names.
    return o && !object_isnogood(o) && object_classname(o) == S("sketch");
}

object *sketch_object_arg(long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_obj) return nullptr;
    auto *o = static_cast<object *>(atom_getobj(argv));
    return o && !object_isnogood(o) ? o : nullptr;
}

namespace {

// Arguments are the source object, then the destination x and y, source x and y, width and height.
// The source becomes a texture, the texture a quad in x, and the context that was current on entry
// is made current again at the end.
void m_copypixels(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!sketch_ready(x)) return;
    object *src = sketch_object_arg(argc, argv);
    if (!src) return;
    long dx = int_arg(argc, argv, 1), dy = int_arg(argc, argv, 2), sx = int_arg(argc, argv, 3),
         sy = int_arg(argc, argv, 4), w = int_arg(argc, argv, 5), h = int_arg(argc, argv, 6);
    t_sketch_context *before = sketch_getcontext_sys();
    void *texture = nullptr;
    long src_w = 0, src_h = 0;
    bool flip = false, src_super = false;
    if (sketch_is_sketch(src)) {
        auto *s = reinterpret_cast<t_sketch *>(src);
        if (!sketch_ready(s)) return;
        sketch_setcontext(s);
        // Submits the source's pending drawing before its texture is read. Making x current
        // afterwards directs the quad into x, not into the source.
        glFlush();
        texture = sketch_getoffscreentexture(s->context);
        sketch_setcontext(x);
        src_w = s->width;
        src_h = s->height;
        flip = true;
        src_super = sketch_supersampled(s);
    } else {
        auto *surface = static_cast<t_jsurface *>(object_method(src, S("getsurface")));
        if (!surface) return;
        // The texture object belongs to x, so x is made current before the surface is loaded into
        // it.
        sketch_setcontext(x);
        texture = sketch_texture_object(x);
        if (!texture) return;
        tzl_object_method(texture, S("fromsurface"), surface);
        src_w = jgraphics_image_surface_get_width(surface);
        src_h = jgraphics_image_surface_get_height(surface);
    }
    if (!texture) return;
    // A size of zero or less means the whole source, so a message with only the source copies all
    // of it to the top left corner.
    if (w <= 0) w = src_w;
    if (h <= 0) h = src_h;
    // A negative source start moves to 0 without shifting the destination or shrinking the size.
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    double s0 = sx, t0 = sy, s1 = sx + w, t1 = sy + h;
    // A sketch's texture has its first row at the bottom, so t runs downwards from the top. With
    // src_h 100, sy 10 and h 30, t goes from 90 to 60; a supersampled source holds twice the
    // pixels each way, giving 180 to 120.
    if (flip) {
        t0 = src_h - sy;
        t1 = t0 - h;
        if (src_super) {
            s0 = 2 * sx;
            t0 = 2 * (src_h - sy);
            s1 = s0 + 2 * w;
            t1 = t0 - 2 * h;
        }
    }
    sketch_send_unit0(texture, "bind");
    {
        SavedState saved;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        // With an identity texture matrix the coordinates worked out above apply unscaled.
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Bottom is the height and top is 0, which makes y grow downwards. The sizes are nominal,
        // so a supersampled x needs no scaling of the quad.
        glOrtho(0, (double)x->width, (double)x->height, 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // White leaves the texel colours unchanged where texturing multiplies them by the current
        // colour.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(s0, t0);
        glVertex2d(dx, dy);
        glTexCoord2d(s1, t0);
        glVertex2d(dx + w, dy);
        glTexCoord2d(s1, t1);
        glVertex2d(dx + w, dy + h);
        glTexCoord2d(s0, t1);
        glVertex2d(dx, dy + h);
        glEnd();
        // The matrix mode itself is not saved; popping the modelview stack last leaves
        // GL_MODELVIEW selected.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // Bind and unbind sit outside the saved block, so unbind finds the enables as bind left them.
    sketch_send_unit0(texture, "unbind");
    sketch_setcontext_sys(before);
}

}  // namespace

void sketch_copy_setup(ruvclass *c)
{
    class_addmethod(c, sketch_method(m_copypixels), "copypixels", atomtype_gimme, 0);
}
