// The light: a 3D object of a render context that draws nothing itself but lights the
// drawing through its scene graph's lighting list (GL light 0 + its place in the list),
// as a point, directional or spot light, and renders a shadow map from its own camera.
#pragma once

#include <stdint.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_LIGHT_API __attribute__((visibility("default")))

// The light's parameter list: named values, set with "param" (name, values...) and read
// with "get_params"; "set_params" copies another light's list into this one.
typedef struct _tzl_gl_light_params tzl_gl_light_params;

typedef struct _tzl_gl_light {
    object ob;
    t_ob3d *ob3d;
    symbol *type;
    tzl_gl_light_params *params;  // owned
    float direction[3];
    float lookat[3];
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float spot_angle;
    float spot_falloff;
    float atten_const;
    float atten_linear;
    float atten_quad;
    float shadowrange;
    long shadows;
    void *shadow_texture;      // owned tzl_gl_texture
    void *shadow_camera;       // owned tzl_gl_camera
    long shadow_size[2];       // width, height of the shadow map
    void *caster;              // owned tzl_gl_shader, point and spot lights
    void *caster_directional;  // owned tzl_gl_shader, directional lights
    void *blur[2];             // owned tzl_gl_slab: horizontal, then vertical
    float shadowblur;
    symbol *shadowquality;
} t_tzl_gl_light;

TZL_GL_LIGHT_API long tzl_gl_light_init(void);
// Run from the low-priority queue: the light's destination becomes the named context
// (none and the empty name are ignored).
TZL_GL_LIGHT_API void tzl_gl_light_setdest_defered(t_tzl_gl_light *x, symbol *s, long argc, atom *argv);
TZL_GL_LIGHT_API t_tzl_gl_light *tzl_gl_light_new(symbol *dest_name);
TZL_GL_LIGHT_API void tzl_gl_light_free(t_tzl_gl_light *x);
// Loads the light into GL light 0 + index (the current context's).
TZL_GL_LIGHT_API long tzl_gl_light_setup(t_tzl_gl_light *x, long index);
// Renders the shadow map of the scene graph's casters from the light's shadow camera into
// the shadow texture and blurs it; 'EROR' without a context or a shadow texture.
TZL_GL_LIGHT_API long tzl_gl_light_capture_shadowmap(t_tzl_gl_light *x, void *scenegraph);

// The shadow map's size and texture type for a quality name ("lo", "med-lo", "med",
// "med-hi", "hi"; any other name is "lo").
TZL_GL_LIGHT_API long tzl_gl_light_quality_size(symbol *quality, symbol **type);
// GL's spot cutoff for a spot angle in degrees: half of it, 0 unless above 0, at most 90.
TZL_GL_LIGHT_API float tzl_gl_light_spot_cutoff(float spot_angle);

// Values of the parameter list: the count of values under the name (0 when none) and
// up to max of them.
TZL_GL_LIGHT_API long tzl_gl_light_params_get(tzl_gl_light_params *p, symbol *name, long max, atom *values);

#ifdef __cplusplus
}
#endif
