// What the light's files share: its words, its 3D set-up flags, the shader descriptions
// of its shadow casters and blur, and small helpers over its animation node.
#pragma once

#include "tzl_gllight.h"

namespace light_internal {

// Rotation and scale, bounds, the animation methods and the destination stay; the
// polygon, blend, texture, depth, antialias, fog, lighting and material, colour and
// shader groups, matrix output and automatic are left out.
constexpr long kLightOb3dFlags = 0x147BE;

struct Names {
    symbol *classname, *point, *directional, *spot, *empty, *none, *position, *direction, *lookat, *update,
        *worldpos, *worlddir, *drawto, *enable, *vp_mode, *absolute, *viewport, *adapt, *dim, *type, *float16,
        *float32, *get_output, *get_shader, *readbuffer, *rectangle, *anisotropy, *erase_color, *wrap,
        *clampborder, *bordercolor, *name, *out_name, *viewproj_matrix, *tzl_world, *sendoutput, *lo, *med_lo,
        *med, *med_hi, *hi;
};
Names &names();

bool is_empty(symbol *s);
// The animation node in use: the one named by anim, else the light's own.
void *anim_node(t_tzl_gl_light *x);
void node_vector(t_tzl_gl_light *x, symbol *attr, float out[3]);
// The scene graph bound to the light's destination, or none.
void *scenegraph_of(t_tzl_gl_light *x);
void free_member(void *&member);

// The shadow camera's far clip: the shadow range for point and spot lights; for a
// directional light the viewing camera's far clip as an integer, 1000 past 999.
long shadow_far(symbol *type, float shadowrange, double camera_far);
// The spot light's shadow lens: 1.2 times its angle, from 1 to 175 degrees.
float spot_lens_angle(float spot_angle);
// The shadow camera's right and up axes for the direction toward the light (unit length);
// a light straight above or below takes z as its up.
void shadow_axes(const float toward_light[3], float right[3], float up[3]);
// Moves a position onto the shadow map's texel grid in the frame of the turn q.
void snap_to_texels(float pos[3], const float q[4], double texel);

// The distance from the light over the far clip, and its square.
inline constexpr const char *kPointSpotCaster = R"(<tazzleshader name="shadow-caster">
  <param name="far_clip_distance" type="float" default="100."/>
  <language name="glsl" version="1.2">
    <bind param="far_clip_distance" program="fp"/>
    <program name="vp" type="vertex"><![CDATA[
varying vec3 eye_position;
void main()
{
    gl_Position = ftransform();
    eye_position = (gl_ModelViewMatrix * gl_Vertex).xyz;
}
]]></program>
    <program name="fp" type="fragment"><![CDATA[
uniform float far_clip_distance;
varying vec3 eye_position;
void main()
{
    float d = length(eye_position) / far_clip_distance;
    gl_FragColor = vec4(d, d * d, 1.0, 1.0);
}
]]></program>
  </language>
</tazzleshader>)";

// The depth of an orthographic view, and its square.
inline constexpr const char *kDirectionalCaster = R"(<tazzleshader name="shadow-caster">
  <language name="glsl" version="1.2">
    <program name="vp" type="vertex"><![CDATA[
varying vec4 clip_position;
void main()
{
    gl_Position = ftransform();
    clip_position = gl_Position;
}
]]></program>
    <program name="fp" type="fragment"><![CDATA[
varying vec4 clip_position;
void main()
{
    float d = clip_position.z * 0.5 + 0.5;
    gl_FragColor = vec4(d, d * d, 1.0, 1.0);
}
]]></program>
  </language>
</tazzleshader>)";

// Seven taps along width, weighted as a Gaussian.
inline constexpr const char *kGaussianBlur = R"(<tazzleshader name="gaussian">
  <param name="width" type="vec2" default="0 0"/>
  <language name="glsl" version="1.0">
    <bind param="width" program="vp"/>
    <program name="vp" type="vertex"><![CDATA[
uniform vec2 width;
varying vec2 tc[7];
void main()
{
    gl_Position = ftransform();
    vec2 c = gl_MultiTexCoord0.st;
    for (int i = 0; i < 7; ++i) tc[i] = c + width * float(i - 3);
}
]]></program>
    <program name="fp" type="fragment"><![CDATA[
uniform sampler2D image;
varying vec2 tc[7];
void main()
{
    gl_FragColor = 0.1752 * texture2D(image, tc[3])
        + 0.1658 * (texture2D(image, tc[2]) + texture2D(image, tc[4]))
        + 0.1403 * (texture2D(image, tc[1]) + texture2D(image, tc[5]))
        + 0.1063 * (texture2D(image, tc[0]) + texture2D(image, tc[6]));
}
]]></program>
  </language>
</tazzleshader>)";

}  // namespace light_internal
