// The GL bundle's render object and the classes it draws through, registered with the
// bundle's first context current, as the bundle's start leaves them.
#pragma once

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/view/tzl_glview.h"

namespace ruvbench {

inline bool orvane_classes_ready()
{
    static tzl_gl_context *root = [] {
        orvane_textures_init();
        orvane_view_init();
        orvane_render_init();
        tzl_gl_context_info info{};
        info.flags = 1 | 2;
        info.target_kind = TZL_GL_TARGET_NONE;
        return tzl_gl_create_context(nullptr, &info);
    }();
    return root != nullptr;
}

}  // namespace ruvbench
