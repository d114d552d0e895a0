// Fixed-function GL state driven by small state indices instead of GL enumerations, for
// code outside the bundle that reaches it by name, and the system hooks of the context
// code that have no other home. Every call acts on the current GL context.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The highest state index; the table has one more entry than this.
#define TZL_GL_STATE_INDEX_LAST 134

// The GL value of a state index (0 for an index outside 0 to 134).
long tzl_gl_state_get_gl_enum(long index);

long tzl_gl_materialf(long face, long param, float value);
long tzl_gl_materialfv(long face, long param, const float *values);
long tzl_gl_lightf(long light, long param, float value);
long tzl_gl_lightfv(long light, long param, const float *values);
// The value goes through the table as well.
long tzl_gl_light_modeli(long param, long value);
long tzl_gl_light_modelfv(long param, const float *values);
long tzl_gl_enable(long capability);
long tzl_gl_disable(long capability);
long tzl_gl_polygon_mode(long face, long mode);
long tzl_gl_cull_face(long face);
long tzl_gl_shade_model(long model);
long tzl_gl_colorfv(const float *rgba);
long tzl_gl_colorf(float r, float g, float b, float a);
long tzl_gl_color(const float *rgba);
long tzl_gl_color_material(long face, long param);
// The integer goes to GL unchanged.
long tzl_gl_fogi(long param, long value);
long tzl_gl_fogf(long param, float value);
long tzl_gl_fogfv(long param, const float *values);
long tzl_gl_matrix_mode(long mode);
// Answers 0 and reads nothing.
long tzl_gl_get_matrix(float *matrix);
long tzl_gl_get_modelview_matrix(float *matrix);
long tzl_gl_get_projection_matrix(float *matrix);
long tzl_gl_push_matrix(void);
long tzl_gl_pop_matrix(void);
long tzl_gl_load_identity(void);
long tzl_gl_load_matrix(const float *matrix);
long tzl_gl_translate(float x, float y, float z);
long tzl_gl_rotate(float angle, float x, float y, float z);
long tzl_gl_scale(float x, float y, float z);
long tzl_gl_ortho(double left, double right, double bottom, double top, double near_plane, double far_plane);
long tzl_gl_immediate_begin(long primitive);
long tzl_gl_immediate_end(void);
long tzl_gl_immediate_vertex2f(float x, float y);
long tzl_gl_immediate_vertex3f(float x, float y, float z);
long tzl_gl_immediate_normal3f(float x, float y, float z);
long tzl_gl_immediate_color3f(float r, float g, float b);
long tzl_gl_immediate_color4f(float r, float g, float b, float a);

// Kept for callers that drive shaders, textures and texture coordinates this way: they
// do nothing and answer 0.
long tzl_gl_set_shader(void *shader);
long tzl_gl_bind_texture(void *texture, long unit);
long tzl_gl_unbind_texture(void *texture, long unit);
long tzl_gl_immediate_texcoord2f(float s, float t);
long tzl_gl_immediate_texcoord3f(float s, float t, float r);
long tzl_ob3d_state_begin(void *ob);
long tzl_ob3d_state_end(void *ob);

// Whether the system was initialised before (0 the first time); marks it done.
long tzl_gl_sys_init(void);
// 1.
long tzl_gl_configure(void);

#ifdef __cplusplus
}
#endif
