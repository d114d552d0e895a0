// The decisions that turn a texture's symbolic settings into GL enumerants: internal
// format, pixel format and data type for each colour mode and data type, the mappings of
// the sampling and environment attributes, a pixel format for offscreen surfaces that
// match a texture, the mipmap count, and the float32-to-half conversion of matrix data.
// Every call reads the support record of the current context and keeps no state.
#pragma once

#include <stdint.h>

#include "platform/tazzle/tazzleapi.h"
#include "tzl_glcontext.h"

// The functions of the textures are seen from outside the bundle.
#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_gl_texture tzl_gl_texture;

// Pixel-type and float-target values of a pixel-format description.
enum : long {
    TZL_GL_PF_PIXELTYPE_R = 1,
    TZL_GL_PF_PIXELTYPE_RG = 2,
    TZL_GL_PF_PIXELTYPE_RGB = 3,
    TZL_GL_PF_PIXELTYPE_RGBA = 4,
    TZL_GL_PF_PIXELTYPE_DEPTH = 5,
    TZL_GL_PF_PIXEL_FLOAT_ARB = 1,
    TZL_GL_PF_PIXEL_FLOAT_NV = 2,
    TZL_GL_PF_PIXEL_FLOAT_ATI = 4,
    TZL_GL_PF_PIXEL_FLOAT_APPLE = 8
};

// Explanatory posts of the calls below; off at load.
extern long tzl_gl_texture_verbose;

long tzl_gl_texture_choose_internal_format(symbol *colormode, symbol *type, uint32_t *internal,
                                           uint32_t *format, uint32_t *datatype, long colormode_flags);
void tzl_gl_texture_internal_format_report(const uint32_t *format, const uint32_t *datatype,
                                           const uint32_t *internal);
// The GL names of an enumerant as the report prints them ("GL_RGBA16F_ARB, ..."), or null.
const char *tzl_gl_texture_enum_name(uint32_t value);
long tzl_gl_texture_choose_pixelformat(tzl_gl_texture *x, tzl_gl_pixelformat *pf);

long tzl_gl_texture_get_correction_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_apply_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_wrap_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_function_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_compress_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_source_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_operand_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_filter_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_mipmap_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_compare_mode_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_compare_func_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);
long tzl_gl_texture_get_texture_mode_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out);

long tzl_gl_texture_calc_max_mipmap_count(tzl_gl_texture *x);
// A slice of the engine's parallel calculation: float32 cells of the matrix's first z
// slice into the texture's half buffer, packed in matrix order.
void tzl_gl_texture_convert_f32_to_f16_calc(tzl_gl_texture *x, long dimcount, long *dim, long planecount,
                                            t_tzl_matrix_info *info, char *data,
                                            t_tzl_parallel_ndim_worker *worker);

// The texture's half buffer for one z slice of width x height cells of planes values
// (replacing any it held); 0, or OMEM with no buffer.
long tzl_gl_texture_alloc_half_buffer(tzl_gl_texture *x, long width, long height, long planes);
void tzl_gl_texture_free_half_buffer(tzl_gl_texture *x);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop
