// The GL function gateway. Each name of the table runs a thunk made from its function's
// own prototype: the thunk takes the name and then the function's parameters, so once the
// gateway has looked the name up it jumps to the thunk with every argument register and
// the stack exactly as the caller left them, and the compiler passes the arguments on.
// Integer and pointer arguments thus move up one place and floats are never touched.
#include "tzl_glgateway.h"

#include <stdint.h>

#include <type_traits>
#include <unordered_map>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/ob3d/tzl_ob3d_draw.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"
#include "tzl_glstatecalls.h"
#include "tzl_glutil.h"

// Functions of folders above this one: present in the bundle, possibly absent from a
// program that links only some folders, where their names answer 0.
#pragma weak tzl_gl_context_swap_buffers
#pragma weak tzl_gl_set_swap_interval
#pragma weak tzl_gl_getscenegraph
#pragma weak tzl_gl_worldtoscreen
#pragma weak tzl_gl_screentoworld

#if !defined(__x86_64__)
#error "the GL function gateway is written for x86-64"
#endif

// The table in its order. F names a function the bundle has; Z a name whose function
// the bundle does not have yet, which answers 0.
#define TZL_GL_GATEWAY_TABLE(F, Z)                     \
    F(_tzl_gl_get_proctable)                           \
    F(tzl_gl_available)                                \
    F(tzl_gl_configure)                                \
    F(tzl_gl_context_swap_buffers)                     \
    F(tzl_gl_create_context)                           \
    F(tzl_gl_destroy_context)                          \
    F(tzl_gl_get_context)                              \
    F(tzl_gl_set_context)                              \
    F(tzl_gl_set_swap_interval)                        \
    F(tzl_gl_update_context)                           \
    F(nsglSetRect)                                     \
    F(tzl_gl_begincapture)                             \
    F(tzl_gl_bindtexture)                              \
    F(tzl_gl_drawinfo_active_textures)                 \
    F(tzl_gl_drawinfo_setup)                           \
    F(tzl_gl_endcapture)                               \
    F(tzl_gl_texcoord1f)                               \
    F(tzl_gl_texcoord1fv)                              \
    F(tzl_gl_texcoord2f)                               \
    F(tzl_gl_texcoord2fv)                              \
    F(tzl_gl_texcoord3f)                               \
    F(tzl_gl_texcoord3fv)                              \
    F(tzl_gl_unbindtexture)                            \
    Z(tzl_gl_cache_append)                             \
    Z(tzl_gl_cache_buffer_destroy)                     \
    Z(tzl_gl_cache_clear)                              \
    Z(tzl_gl_cache_compare)                            \
    Z(tzl_gl_cache_datasize_from_datatype)             \
    Z(tzl_gl_cache_datatype_from_symbol)               \
    Z(tzl_gl_cache_destroy)                            \
    Z(tzl_gl_cache_free)                               \
    Z(tzl_gl_cache_grow)                               \
    Z(tzl_gl_cache_new)                                \
    Z(tzl_gl_cache_replace)                            \
    Z(tzl_gl_cache_reset)                              \
    Z(tzl_gl_cache_resize)                             \
    Z(tzl_gl_cache_weld)                               \
    Z(tzl_gl_vbo_create)                               \
    Z(tzl_gl_vbo_submit)                               \
    F(tzl_gl_get_blend_mode)                           \
    F(tzl_gl_get_datasize_from_datatype)               \
    F(tzl_gl_get_extensions)                           \
    F(tzl_gl_get_glsl_version)                         \
    F(tzl_gl_get_glu_version)                          \
    F(tzl_gl_get_renderer)                             \
    F(tzl_gl_get_support)                              \
    F(tzl_gl_get_vendor)                               \
    F(tzl_gl_get_version)                              \
    F(tzl_gl_is_extension_supported)                   \
    F(tzl_gl_is_min_version)                           \
    F(tzl_gl_object_report_error)                      \
    F(tzl_gl_plane_from_format)                        \
    F(tzl_gl_report_error)                             \
    F(tzl_gl_support_field_value)                      \
    F(tzl_gl_support_free)                             \
    F(tzl_gl_support_new)                              \
    F(tzl_gl_pixelformat_create_attributes)            \
    F(tzl_gl_pixelformat_create_native)                \
    F(tzl_gl_pixelformat_create_native_from_attributes) \
    F(tzl_gl_pixelformat_destroy_native)               \
    F(tzl_gl_pixelformat_free)                         \
    F(tzl_gl_pixelformat_new)                          \
    F(tzl_gl_pixelformat_reset)                        \
    F(tzl_gl_getscenegraph)                            \
    F(tzl_gl_screentoworld)                            \
    F(tzl_gl_worldtoscreen)                            \
    Z(tzl_glchunk_copy)                                \
    Z(tzl_glchunk_delete)                              \
    Z(tzl_glchunk_grid_new)                            \
    Z(tzl_glchunk_new)                                 \
    Z(tzl_ob3d_draw_chunk)                             \
    F(tzl_ob3d_free)                                   \
    F(tzl_ob3d_get)                                    \
    F(tzl_ob3d_init_jpatcher_render)                   \
    F(tzl_ob3d_new)                                    \
    F(tzl_ob3d_set)                                    \
    F(tzl_ob3d_set_context)                            \
    F(tzl_ob3d_setup)                                  \
    F(ob3d_auto_get)                                   \
    F(ob3d_dest_dim_get)                               \
    F(ob3d_dest_dim_set)                               \
    F(ob3d_dirty_get)                                  \
    F(ob3d_dirty_set)                                  \
    F(ob3d_draw_begin)                                 \
    F(ob3d_draw_end)                                   \
    F(ob3d_draw_preamble)                              \
    F(ob3d_enable_get)                                 \
    F(ob3d_get_color)                                  \
    F(ob3d_tzlob_get)                                  \
    F(ob3d_outlet_get)                                 \
    F(ob3d_patcher_get)                                \
    F(ob3d_render_ptr_get)                             \
    F(ob3d_render_ptr_set)                             \
    F(ob3d_set_color)                                  \
    F(ob3d_texture_count)                              \
    F(ob3d_ui_get)                                     \
    F(tzl_gl_materialf)                                \
    F(tzl_gl_materialfv)                               \
    F(tzl_gl_lightf)                                   \
    F(tzl_gl_lightfv)                                  \
    F(tzl_gl_light_modeli)                             \
    F(tzl_gl_light_modelfv)                            \
    F(tzl_gl_enable)                                   \
    F(tzl_gl_disable)                                  \
    F(tzl_gl_polygon_mode)                             \
    F(tzl_gl_cull_face)                                \
    F(tzl_gl_shade_model)                              \
    F(tzl_gl_colorfv)                                  \
    F(tzl_gl_colorf)                                   \
    F(tzl_gl_color)                                    \
    F(tzl_gl_color_material)                           \
    F(tzl_gl_fogi)                                     \
    F(tzl_gl_fogf)                                     \
    F(tzl_gl_fogfv)                                    \
    F(tzl_gl_matrix_mode)                              \
    F(tzl_gl_get_matrix)                               \
    F(tzl_gl_get_modelview_matrix)                     \
    F(tzl_gl_get_projection_matrix)                    \
    F(tzl_gl_push_matrix)                              \
    F(tzl_gl_pop_matrix)                               \
    F(tzl_gl_load_identity)                            \
    F(tzl_gl_load_matrix)                              \
    F(tzl_gl_translate)                                \
    F(tzl_gl_rotate)                                   \
    F(tzl_gl_scale)                                    \
    F(tzl_gl_ortho)                                    \
    F(tzl_gl_set_shader)                               \
    F(tzl_gl_bind_texture)                             \
    F(tzl_gl_unbind_texture)                           \
    F(tzl_gl_immediate_begin)                          \
    F(tzl_gl_immediate_end)                            \
    F(tzl_gl_immediate_vertex2f)                       \
    F(tzl_gl_immediate_vertex3f)                       \
    F(tzl_gl_immediate_texcoord2f)                     \
    F(tzl_gl_immediate_texcoord3f)                     \
    F(tzl_gl_immediate_normal3f)                       \
    F(tzl_gl_immediate_color3f)                        \
    F(tzl_gl_immediate_color4f)                        \
    F(tzl_ob3d_state_begin)                            \
    F(tzl_ob3d_state_end)

namespace {

// A thunk of a function: the name, then the function's own parameters. The result goes
// back in the integer result register whatever its type (0 for a function without one).
template <auto Fn, typename = decltype(Fn)>
struct Thunk;

template <auto Fn, typename R, typename... A>
struct Thunk<Fn, R (*)(A...)> {
    static_assert(std::is_void_v<R> || std::is_integral_v<R> || std::is_pointer_v<R>,
                  "gateway functions answer an integer, a pointer or nothing");
    static intptr_t run(symbol *, A... args)
    {
        if constexpr (std::is_void_v<R>) {
            Fn(args...);
            return 0;
        } else if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<intptr_t>(Fn(args...));
        } else {
            return static_cast<intptr_t>(Fn(args...));
        }
    }
};

// Unknown names, and names whose function the bundle lacks.
intptr_t answer_zero()
{
    return 0;
}

struct Entry {
    const char *name;
    const void *function;  // null when the function is not in this program
    void *thunk;
};

#define TZL_GL_GATEWAY_F(fn) {#fn, reinterpret_cast<const void *>(&fn), reinterpret_cast<void *>(&Thunk<&fn>::run)},
#define TZL_GL_GATEWAY_Z(fn) {#fn, nullptr, nullptr},
const Entry kTable[] = {TZL_GL_GATEWAY_TABLE(TZL_GL_GATEWAY_F, TZL_GL_GATEWAY_Z)};
#undef TZL_GL_GATEWAY_F
#undef TZL_GL_GATEWAY_Z

static_assert(sizeof kTable / sizeof kTable[0] == 140, "the gateway answers 140 names");

std::unordered_map<symbol *, void *> &thunks()
{
    static std::unordered_map<symbol *, void *> map;
    return map;
}

}  // namespace

extern "C" {

// The thunk of a name (the zero answer for a name not in the table). Called by the
// gateway below with every argument register saved around it.
__attribute__((visibility("hidden"), used)) void *orvane_gl_gateway_thunk(symbol *name)
{
    const auto &map = thunks();
    const auto found = map.find(name);
    return found != map.end() ? found->second : reinterpret_cast<void *>(&answer_zero);
}

void orvanestatus_gl_function_init(void)
{
    auto &map = thunks();
    if (!map.empty()) return;
    map.reserve(sizeof kTable / sizeof kTable[0]);
    for (const Entry &e : kTable) {
        symbol *s = gensym(e.name);
        map[s] = e.function ? e.thunk : reinterpret_cast<void *>(&answer_zero);
    }
}

}  // extern "C"

// orvanestatus_gl_function(name, ...): keeps the six integer argument registers, the
// vector-count register and the eight vector argument registers, asks for the name's
// thunk, puts them all back and jumps to the thunk, leaving the caller's stack as it
// was, so the thunk sees the very call the caller made.
asm(R"(
    .text
    .p2align 4
    .globl orvanestatus_gl_function
    .hidden orvanestatus_gl_function
    .type orvanestatus_gl_function, @function
orvanestatus_gl_function:
    .cfi_startproc
    endbr64
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    subq $192, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movdqa %xmm0, 64(%rsp)
    movdqa %xmm1, 80(%rsp)
    movdqa %xmm2, 96(%rsp)
    movdqa %xmm3, 112(%rsp)
    movdqa %xmm4, 128(%rsp)
    movdqa %xmm5, 144(%rsp)
    movdqa %xmm6, 160(%rsp)
    movdqa %xmm7, 176(%rsp)
    call orvane_gl_gateway_thunk
    movq %rax, %r11
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movq 48(%rsp), %rax
    movdqa 64(%rsp), %xmm0
    movdqa 80(%rsp), %xmm1
    movdqa 96(%rsp), %xmm2
    movdqa 112(%rsp), %xmm3
    movdqa 128(%rsp), %xmm4
    movdqa 144(%rsp), %xmm5
    movdqa 160(%rsp), %xmm6
    movdqa 176(%rsp), %xmm7
    leave
    .cfi_def_cfa %rsp, 8
    jmp *%r11
    .cfi_endproc
    .size orvanestatus_gl_function, .-orvanestatus_gl_function
)");
