// The process's one GL support record: what the first filled context's GL offers,
// read by every later context, with its fields asked by name.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glcontext.h"

namespace {

// Made once by tzl_gl_support_new and handed to every caller after that, so a change to it is seen
// by all holders.
tzl_gl_support *g_tzl_gl_support = nullptr;
// Field places by name symbol; built once and kept for the process like the record.
std::unordered_map<symbol *, size_t> *g_tzl_gl_support_fields = nullptr;

// GL leaves the variable alone when it rejects a name, so an unsupported query answers 0 instead
// of garbage.
long intOf(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void check(const char *stage)
{
    // The stage is put into the label, so a posted error names the group of queries made since the
    // previous check. Nothing is posted unless the stored context record is the current one.
    std::string label = std::string("tzl_gl_support_init: ") + stage;
    tzl_gl_report_error(label.c_str());
}

}  // namespace

extern "C" {

void tzl_gl_support_fields_init(void)
{
    if (g_tzl_gl_support_fields) return;
    static std::unordered_map<symbol *, size_t> table;
// Each named field is entered as its gensym symbol with its byte offset, so the field list in the
// header alone decides which names can be asked.
#define TZL_NAMED(name) table[gensym(#name)] = offsetof(tzl_gl_support, name);
// Expands to nothing: such a field keeps its place in the record but cannot be looked up by name.
#define TZL_UNNAMED(name)
    TZL_GL_SUPPORT_FIELDS(TZL_NAMED, TZL_UNNAMED)
#undef TZL_NAMED
#undef TZL_UNNAMED
    g_tzl_gl_support_fields = &table;
}

tzl_gl_support *tzl_gl_support_new(void)
{
    tzl_gl_support_fields_init();
    // The memory is cleared, so valid is 0 until tzl_gl_support_init fills the record. If the
    // allocation fails the pointer stays null and the next call tries again.
    if (!g_tzl_gl_support)
        g_tzl_gl_support = static_cast<tzl_gl_support *>(sysmem_newptrclear(sizeof(tzl_gl_support)));
    return g_tzl_gl_support;
}

// Does nothing because the record is shared: freeing it for one context would take it from the
// others that hold it.
void tzl_gl_support_free(tzl_gl_support *) {}

long tzl_gl_support_check_extension(const char *extensions, const char *name)
{
    // Null or empty text on either side answers 0. Without this test an empty name would count as
    // found at the first separator.
    if (!extensions || !*extensions || !name || !*name) return 0;
    const char *want = name;
    for (const char *at = extensions;; ++at) {
        char c = *at;
        // The terminating zero is treated as a separator, and the match is tested before the end,
        // so the last name in the string needs no space after it.
        if (c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!*want) return 1;
            if (c == 0) return 0;
            want = name;  // a new token starts matching afresh
            continue;
        }
        if (*want && c == *want) ++want;
    }
}

long tzl_gl_support_field_value(const tzl_gl_support *support, symbol *name)
{
    tzl_gl_support_fields_init();
    if (!support || !name) return 0;
    auto found = g_tzl_gl_support_fields->find(name);
    // An unknown name gives 0, which the caller cannot tell from a field that holds 0.
    if (found == g_tzl_gl_support_fields->end()) return 0;
    long value = 0;
    // Copies a whole long from the stored offset, so every field listed as named has to be a long.
    std::memcpy(&value, reinterpret_cast<const char *>(support) + found->second, sizeof value);
    return value;
}

// Needs a current GL context, and the matching record set through tzl_gl_set_context if the checks
// are to report anything. Only the first successful call asks GL; later calls return at once with
// the first context's answers in place.
long tzl_gl_support_init(tzl_gl_support *s, const char *extensions)
{
    if (!s || !extensions || !*extensions) return TZL_ERR_INVALID_PTR;
    if (s->valid) return TZL_ERR_NONE;
    auto has = [extensions](const char *name) { return tzl_gl_support_check_extension(extensions, name); };

    // Takes an error left by earlier GL calls, so that it is not blamed on the colour queries.
    check("initial");
    // The bit depths describe the framebuffer of the context that is current now, not the limits
    // of the driver.
    s->color_red_bits = intOf(GL_RED_BITS);
    s->color_green_bits = intOf(GL_GREEN_BITS);
    s->color_blue_bits = intOf(GL_BLUE_BITS);
    s->color_alpha_bits = intOf(GL_ALPHA_BITS);
    check("color buffer");
    s->accum_red_bits = intOf(GL_ACCUM_RED_BITS);
    s->accum_green_bits = intOf(GL_ACCUM_GREEN_BITS);
    s->accum_blue_bits = intOf(GL_ACCUM_BLUE_BITS);
    s->accum_alpha_bits = intOf(GL_ACCUM_ALPHA_BITS);
    check("accumulation buffer");
    s->depth_bits = intOf(GL_DEPTH_BITS);
    check("depth buffer");
    s->stencil_bits = intOf(GL_STENCIL_BITS);
    check("stencil buffer");
    s->aux_buffers = intOf(GL_AUX_BUFFERS);
    check("aux buffers");
    s->light_count = intOf(GL_MAX_LIGHTS);
    check("maximum lights");

    // Parts missing from the version text stay 0, so "2.1" is stored as 2, 1, 0.
    int version[3] = {0, 0, 0};
    if (const char *text = tzl_gl_get_version())
        std::sscanf(text, "%d.%d.%d", &version[0], &version[1], &version[2]);
    s->version_major = version[0];
    s->version_minor = version[1];
    s->version_release = version[2];

    s->multitexture = has("GL_ARB_multitexture");
    // Without multitexture there is still the one basic unit, and the limit is not queried, as a
    // GL that lacks the name would record an error.
    s->texture_units = s->multitexture ? intOf(GL_MAX_TEXTURE_UNITS) : 1;
    s->texture_image_units = s->multitexture ? intOf(GL_MAX_TEXTURE_IMAGE_UNITS) : 1;
    s->multisample = has("GL_ARB_multisample");
    s->multisample_buffers = s->multisample ? intOf(GL_SAMPLE_BUFFERS) : 0;
    s->multisample_samples = s->multisample ? intOf(GL_SAMPLES) : 0;
    s->texture_max_size = intOf(GL_MAX_TEXTURE_SIZE);
    check("maximum texture size");

    bool rect =
        has("GL_NV_texture_rectangle") || has("GL_ARB_texture_rectangle") || has("GL_EXT_texture_rectangle");
    bool npot = has("GL_ARB_texture_non_power_of_two");
    s->texture_rect = rect || npot;
    // The rectangle extensions win over non-power-of-two textures when both are present; -1 says
    // neither is.
    s->texture_rect_target = rect ? 0x84F5 : npot ? 0x0DE1 : -1;
    s->texture_rect_uniform = rect ? 0 : 1;
    // The ARB family is preferred, and the prefix chosen here is used for all four texture_env_
    // names below, so the two families are never mixed.
    const char *envFamily = has("GL_ARB_texture_env")   ? "GL_ARB_"
                            : has("GL_EXT_texture_env") ? "GL_EXT_"
                                                        : nullptr;
    if (envFamily) {
        auto env = [&](const char *rest) { return has((std::string(envFamily) + rest).c_str()); };
        s->texture_env = 1;
        // Index 3 is the first letter after "GL_": 'A' in "GL_ARB_" gives 5, 'E' in "GL_EXT_"
        // gives 8.
        s->texture_env_target = envFamily[3] == 'A' ? 5 : 8;
        s->texture_env_add = env("texture_env_add");
        s->texture_env_combine = env("texture_env_combine");
        s->texture_env_crossbar = env("texture_env_crossbar");
        s->texture_env_dot3 = env("texture_env_dot3");
    } else {
        s->texture_env = s->texture_env_add = s->texture_env_combine = 0;
        s->texture_env_crossbar = s->texture_env_dot3 = 0;
        s->texture_env_target = -1;
    }

    s->shader_objects_glsl_arb = has("GL_ARB_shader_objects");
    s->vertex_shader_glsl_arb = has("GL_ARB_vertex_shader");
    s->fragment_shader_glsl_arb = has("GL_ARB_fragment_shader");
    s->shading_language_support_glsl_arb = has("GL_ARB_shading_language_100");
    // The GLSL version is two numbers, not a decimal: "1.20" is stored as major 1 and minor 20. If
    // no text is returned the fields keep their earlier value.
    if (s->shading_language_support_glsl_arb) {
        if (const char *text = tzl_gl_get_glsl_version())
            std::sscanf(text, "%ld.%ld", &s->glsl_version_major, &s->glsl_version_minor);
    }
    s->vertex_program_arb = has("GL_ARB_vertex_program");
    s->fragment_program_arb = has("GL_ARB_fragment_program");
    // Tries the higher suffix first and falls back to 1, so it is called only once the base
    // extension has been found; the callers store 0 otherwise.
    auto nvVersion = [&](const char *base) -> long {
        if (has((std::string(base) + "3").c_str())) return 3;
        if (has((std::string(base) + "2").c_str())) return 2;
        return 1;
    };
    s->vertex_program_nv = has("GL_NV_vertex_program");
    s->vertex_program_nv_version = s->vertex_program_nv ? nvVersion("GL_NV_vertex_program") : 0;
    s->fragment_program_nv = has("GL_NV_fragment_program");
    s->fragment_program_nv_version = s->fragment_program_nv ? nvVersion("GL_NV_fragment_program") : 0;
    s->fragment_program_shadow = has("GL_ARB_fragment_program_shadow");
    s->geometry_shader4 = has("GL_EXT_geometry_shader4");
    s->gpu_program4 = has("GL_NV_gpu_program4");
    s->transform_feedback = has("GL_EXT_transform_feedback");
    s->gpu_program_parameters = has("GL_EXT_gpu_program_parameters");
    s->gpu_shader4 = has("GL_EXT_gpu_shader4");
    s->texture_cubemap = has("GL_ARB_texture_cube_map");
    s->texture_compression = has("GL_ARB_texture_compression");
    // The S3TC and VTC fields are written only when the one before them is set; otherwise they
    // keep the 0 of the cleared record.
    if (s->texture_compression) s->texture_compression_s3tc = has("GL_EXT_texture_compression_s3tc");
    if (s->texture_compression_s3tc) s->texture_compression_vtc = has("GL_NV_texture_compression_vtc");
    s->texture_border_clamp = has("GL_ARB_texture_border_clamp");
    s->texture_mirrored_repeat = has("GL_ARB_texture_mirrored_repeat");
    s->texture_depth = has("GL_ARB_depth_texture");
    s->texture_shadow = has("GL_ARB_shadow");
    s->texture_anisotropic = has("GL_EXT_texture_filter_anisotropic");
    // The limit is queried only with the extension present, and the fraction is cut off when it is
    // stored as a long.
    if (s->texture_anisotropic) {
        GLfloat most = 0;
        glGetFloatv(0x84FF, &most);
        s->texture_max_anisotropy = static_cast<long>(most);
    }
    // The version test comes first so that the size is not asked of a GL older than 1.2, which
    // does not know that name.
    s->texture_3d =
        has("GL_EXT_texture3D") || (tzl_gl_is_min_version(1, 2, 0) && intOf(GL_MAX_3D_TEXTURE_SIZE) > 0);
    s->pbo = has("GL_EXT_pixel_buffer_object") || has("GL_ARB_pixel_buffer_object");
    s->client_storage = has("GL_APPLE_client_storage");
    s->texture_range = has("GL_APPLE_texture_range");
    check("apple texture features");

    s->color_buffer_float = has("GL_ARB_color_buffer_float");
    // One way of offering float pixels. Where half is given, 16-bit support depends on that second
    // extension; where it is null, half16 is the fixed answer.
    struct Family {
        const char *name, *half;
        long half16, target;
    } const families[] = {{"GL_ARB_texture_float", "GL_ARB_half_float_pixel", 0, 1},
                          {"GL_NV_float_buffer", "GL_NV_half_float_pixel", 0, 3},
                          {"GL_ATI_texture_float", nullptr, 1, 2},
                          {"GL_APPLE_float_pixels", nullptr, 0, 4}};
    // The order of the table is the order of preference, as the loop stops at the first family
    // found. With only GL_ATI_texture_float present, pixel_float16 is 1 and the target 2; with
    // none, the fields stay 0.
    for (const Family &f : families) {
        if (!has(f.name)) continue;
        s->pixel_float16 = f.half ? has(f.half) : f.half16;
        s->pixel_float32 = 1;
        s->pixel_float_target = f.target;
        s->texture_float = 1;
        break;
    }
    check("floating point texture targets");
    s->fbo = has("GL_EXT_framebuffer_object");
    check("frame buffer objects");
    s->vbo = has("GL_ARB_vertex_buffer_object");
    check("vertex buffer objects");
    // The float-pixel query is one vendor's enumeration: asking any other GL for it
    // would only queue an error, so color_float_pixels stays 0.
    check("float pixel formats");

    // Pixel buffers are GLX's own (version 1.3), not an extension of the GL string.
    s->pbuffer = nsglHasPbuffers();
    // Depends on pixel_float32, so it has to come after the family loop.
    s->pbuffer_float = s->pbuffer && s->pixel_float32;
    s->pbuffer_rtt = s->pbuffer ? 1 : 0;
    s->pbuffer_rtt_rect = s->pbuffer ? 1 : 0;
    s->pbuffer_rtt_depth = 0;

    // Set after all fields are filled, because tzl_gl_support_valid and the early return above
    // take it as the sign of a complete record.
    s->valid = 1;
    check("end");
    return TZL_ERR_NONE;
}

tzl_gl_support *tzl_gl_get_support(void)
{
    // Uses the stored record whether or not its native context is current: the answers are plain
    // memory and need no GL call.
    tzl_gl_context *ctx = tzl_gl_stored_context();
    return ctx ? ctx->support : nullptr;
}

long tzl_gl_support_valid(tzl_gl_support **cursor)
{
    if (!cursor) return 0;
    // The caller's pointer is refreshed only while a context is stored. Without one, the pointer
    // it already holds is judged, so a support record found earlier can still count as valid.
    if (tzl_gl_context *ctx = tzl_gl_stored_context()) *cursor = ctx->support;
    return *cursor && (*cursor)->valid;
}

long tzl_gl_is_extension_supported(const tzl_gl_context *ctx, const char *name)
{
    // Searches the extension text kept in the context record, so no GL call is made and the
    // context need not be current.
    return ctx && tzl_gl_support_check_extension(ctx->extensions, name);
}

}  // extern "C"
