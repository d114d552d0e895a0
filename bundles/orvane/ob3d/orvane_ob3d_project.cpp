// Points between a drawable's world and the screen of its destination, through the
// drawing state of the destination's scene graph, and the names a drawable makes from its
// own name and a text.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_ob3d.h"

namespace {

constexpr long kError = TZL_OB3D_ERR_GENERIC;

// Projection times modelview of the drawing state, and the viewport size: false without
// a scene graph or drawing state.
bool view_of(void *x, float *pm, float *width, float *height)
{
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (!r) return false;
    void *s = ob3d_scene::lookup_existing(tzl_attr_getsym(x, OB3D_SYM("drawto")));
    tzl_gl_state *st = ob3d_scene::state(s);
    const float *p = st ? tzl_gl_state_projection_matrix(st) : nullptr;
    const float *m = st ? tzl_gl_state_modelview_matrix(st) : nullptr;
    if (!p || !m) return false;
    tzl_mat4_mult(pm, p, m);
    long w = 0, h = 0;
    ob3d_scene::dim(s, &w, &h);
    // Before its first draw the scene graph knows no size; the drawable was told one.
    if (w <= 0 || h <= 0) w = r->dest_dim[0], h = r->dest_dim[1];
    *width = (float)(w > 0 ? w : 1), *height = (float)(h > 0 ? h : 1);
    return true;
}

long zero(float *out)
{
    out[0] = out[1] = out[2] = 0;
    return kError;
}

}  // namespace

extern "C" {

long tzl_ob3d_world_to_screen(void *x, float *world, float *screen)
{
    float pm[16], width, height;
    if (!world || !screen) return TZL_OB3D_ERR_INVALID_PTR;
    if (!view_of(x, pm, &width, &height)) return kError;
    float v[4] = {world[0], world[1], world[2], 1};
    tzl_mat4_transform4(v, pm, v);
    if (v[3] == 0) return zero(screen);
    screen[0] = width * (v[0] / v[3] * 0.5f + 0.5f);
    screen[1] = height - height * (v[1] / v[3] * 0.5f + 0.5f);
    screen[2] = v[2] / v[3] * 0.5f + 0.5f;
    return 0;
}

long tzl_ob3d_screen_to_world(void *x, float *screen, float *world)
{
    float pm[16], inverse[16], width, height;
    if (!world || !screen) return TZL_OB3D_ERR_INVALID_PTR;
    if (!view_of(x, pm, &width, &height)) return kError;
    if (!tzl_mat4_invert(inverse, pm)) return zero(world);
    const float y = height - screen[1];
    float v[4] = {2 * screen[0] / width - 1, 2 * y / height - 1, 2 * screen[2] - 1, 1};
    tzl_mat4_transform4(v, inverse, v);
    if (fabsf(v[3]) < 0.00001f) return zero(world);
    for (int i = 0; i < 3; ++i) world[i] = v[i] / v[3];
    return 0;
}

symbol *symbol_from_name_and_string(symbol *s, const char *text)
{
    if (!text) return nullptr;
    if (!strncmp(text, "./", 2) && strlen(text) > 2) text += 2;
    char name[1024];
    // A name that does not fit is cut at the buffer; the symbol is never longer.
    snprintf(name, sizeof name, "%s_%s", s ? s->name : "", text);
    return gensym(name);
}

}  // extern "C"
