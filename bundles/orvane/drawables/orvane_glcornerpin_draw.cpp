// The corner pin's drawing: the sizes and flip read at every frame, the warped quad
// under a pixel projection (letterboxed when it keeps the image's aspect), the handles,
// and the display list they are compiled into.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_cornerpin_internal.h"
#include "orvane_drawables_list_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

namespace {

using T = t_tzl_gl_cornerpin;
using namespace cornerpin;

constexpr int kCirclePoints = 72;  // 5 degrees apart

bool empty(symbol *s)
{
    return !s || !*s->name;
}

symbol *first_texture(const T *x)
{
    return x->ob3d && x->ob3d->texture_count > 0 ? x->ob3d->texture[0] : nullptr;
}

void read_dim(void *o, long *dim)
{
    dim[0] = dim[1] = 0;
    if (o) tzl_attr_getlong_array(o, gensym("dim"), 2, dim);
}

// The image's size in pixels: a texture named instead of the own one, else the own one
// (whose cells hold two pixels each in "uyvy").
void texture_size(const T *x, long *size)
{
    symbol *first = first_texture(x);
    if (!empty(first) && first != x->texturename) {
        void *other = tzl_object_findregistered(first);
        read_dim(other ? other : x->texture, size);
        return;
    }
    read_dim(x->texture, size);
    if (x->colormode == gensym("uyvy")) size[0] *= 2;
}

// Texture coordinates address texels of a rectangle texture; a texture of any other
// target takes coordinates from 0 to 1 over the image.
void texture_extent(const T *x, const long *size, float *extent)
{
    symbol *first = first_texture(x);
    void *bound = !empty(first) ? tzl_object_findregistered(first) : x->texture;
    const bool rectangle = bound && tzl_attr_getlong(bound, gensym("gltarget")) == GL_TEXTURE_RECTANGLE_ARB;
    extent[0] = rectangle ? (float)size[0] : 1.f;
    extent[1] = rectangle ? (float)size[1] : 1.f;
}

void quad(const T *x, tzl_gl_drawinfo *di, long x0, long y0, long x1, long y1)
{
    const float *e = x->texture_extent;
    const float a = x->flip ? e[1] : 0.f, b = x->flip ? 0.f : e[1];
    glBegin(GL_QUADS);
    tzl_gl_texcoord2f(di, 0, a);
    glVertex2i((GLint)x0, (GLint)y0);
    tzl_gl_texcoord2f(di, e[0], a);
    glVertex2i((GLint)x1, (GLint)y0);
    tzl_gl_texcoord2f(di, e[0], b);
    glVertex2i((GLint)x1, (GLint)y1);
    tzl_gl_texcoord2f(di, 0, b);
    glVertex2i((GLint)x0, (GLint)y1);
    glEnd();
}

}  // namespace

extern "C" {

void cornerpin_draw_quad(const t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di)
{
    quad(x, di, 0, 0, x->dest_size[0], x->dest_size[1]);
}

void cornerpin_draw_preserve_aspect(const t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di)
{
    const long w = x->dest_size[0], h = x->dest_size[1];
    const float aspect = x->texture_size[1] ? (float)x->texture_size[0] / (float)x->texture_size[1] : 0.f;
    const float d = h ? (float)w / (float)h : 0.f;
    if (aspect <= 0 || d == aspect) {
        cornerpin_draw_quad(x, di);
    } else if (d < aspect) {
        const float m = ((float)h - (float)w / aspect) / 2;
        quad(x, di, 0, (long)m, w, (long)((float)h - m));
    } else {
        const float m = ((float)w - aspect * (float)h) / 2;
        quad(x, di, (long)m, 0, (long)((float)w - m), h);
    }
}

void draw_corner(const float *p, float r)
{
    const float cx = std::trunc(p[0]), cy = std::trunc(p[1]);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < kCirclePoints; ++i) {
        const double angle = double(i) * 5.0 * M_PI / 180.0;
        glVertex2f(cx + r * (float)std::cos(angle), cy + r * (float)std::sin(angle));
    }
    glEnd();
    glBegin(GL_LINES);
    glVertex2f(cx - r, cy);
    glVertex2f(cx + r, cy);
    glVertex2f(cx, cy - r);
    glVertex2f(cx, cy + r);
    glEnd();
}

void cornerpin_draw_corners(t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di, const float *position)
{
    if (x->drawcorners != kCornersOn && !x->show_corners) return;
    symbol *first = first_texture(x);
    if (!empty(first)) tzl_gl_unbindtexture(di, nullptr, 0);
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
    glTranslatef(position[0], position[1], 0);
    for (const cornerpin_corner &c : x->corners) draw_corner(c.position, (float)x->corner_radius);
    if (!empty(first)) tzl_gl_bindtexture(di, first, 0);
}

// The source and destination points of the homography: the destination's rectangle and
// the corners, the other way round when the corners are inverted.
void cornerpin_get_points(t_tzl_gl_cornerpin *x)
{
    const float w = (float)x->dest_size[0], h = (float)x->dest_size[1];
    const float rect[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const bool inverted = x->invert_corners != 0;
    for (long i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) {
            x->source[i][k] = inverted ? x->corners[i].position[k] : rect[i][k];
            x->destination[i][k] = inverted ? rect[i][k] : x->corners[i].position[k];
        }
}

// A pixel projection of the destination, y down, with the homography applied after the
// pin's position; the matrices before are kept.
void cornerpin_begin(t_tzl_gl_cornerpin *x, const float *position)
{
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, (double)x->dest_size[0], (double)x->dest_size[1], 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(position[0], position[1], 0);
    glMultMatrixf(x->homography);
}

// The matrices as they were before cornerpin_begin.
void cornerpin_end(t_tzl_gl_cornerpin *)
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void cornerpin_rebuild(t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di)
{
    float position[3] = {0, 0, 0};
    tzl_attr_getfloat_array(x, gensym("position"), 3, position);
    if (!(x->dest_size[0] > 0 && x->dest_size[1] > 0)) return;  // no destination to map onto yet
    cornerpin_get_points(x);
    cornerpin_find_homography(x->source, x->destination, x->homography);
    cornerpin_begin(x, position);
    if (x->preserve_aspect)
        cornerpin_draw_preserve_aspect(x, di);
    else
        cornerpin_draw_quad(x, di);
    glColor4fv(x->corner_color);
    cornerpin_draw_corners(x, di, position);
    cornerpin_end(x);
}

long tzl_gl_cornerpin_draw_preamble(t_tzl_gl_cornerpin *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->drawcorners == kCornersOff) x->show_corners = 0;
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    const int64_t flip = m[5] > 0;
    if (flip != x->flip) x->recalc = 1;
    x->flip = flip;
    long t[2], d[2] = {0, 0};
    texture_size(x, t);
    if (x->ob3d) ob3d_dest_dim_get(x->ob3d, &d[0], &d[1]);
    float extent[2];
    texture_extent(x, t, extent);
    if (extent[0] != x->texture_extent[0] || extent[1] != x->texture_extent[1]) x->recalc = 1;
    x->texture_extent[0] = extent[0];
    x->texture_extent[1] = extent[1];
    if (t[0] != x->texture_size[0] || t[1] != x->texture_size[1] || d[0] != x->dest_size[0] ||
        d[1] != x->dest_size[1]) {
        for (int k = 0; k < 2; ++k) {
            x->texture_size[k] = t[k];
            x->dest_size[k] = d[k];
        }
        corners_from_attrs(x);
        x->recalc = 1;
    }
    return 0;
}

long tzl_gl_cornerpin_draw(t_tzl_gl_cornerpin *x)
{
    tzl_gl_drawinfo di;
    if (!x || tzl_gl_drawinfo_setup(x, &di)) return 0;
    tzl_gl_cornerpin_draw_preamble(x);
    if (x->recalc && x->displaylist) {
        drawables::recompile_list(x, x->list, [&] { cornerpin_rebuild(x, &di); });
        x->recalc = 0;
    }
    if (x->displaylist && x->list)
        glCallList(x->list);
    else
        cornerpin_rebuild(x, &di);
    return 0;
}

}  // extern "C"
