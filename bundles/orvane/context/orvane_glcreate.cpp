// Making and destroying context records: a request's pixel format, stepped down until
// the system takes one, a native context sharing objects with the request's, and the
// record filled with its own entry-point table and the process's support record.
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "tzl_glprocs.h"

void *(*tzl_gl_context_record_alloc)(long size) = sysmem_newptrclear;

namespace {

// The pixel format a kind asks for; kinds without a destination draw through a
// pbuffer, like a window.
long setupTarget(void *, tzl_gl_context_data *data, long kind)
{
    if (!data || !data->pixelformat) return TZL_ERR_INVALID_PTR;
    switch (kind) {
        case TZL_GL_TARGET_NONE:
            data->pixelformat->target_kind = 0;
            data->pixelformat->color_mode = 4;
            return TZL_ERR_NONE;
        default:
            // Windows, pwindow views and matrices are destinations of layers not built here.
            return TZL_ERR_INVALID_PTR;
    }
}

void failurePath(tzl_gl_context_data &data, tzl_gl_context_info *info)
{
    nsglDestroyContext(data.native);
    tzl_gl_pixelformat_destroy_native(data.native_pixelformat);
    tzl_gl_pixelformat_free(data.pixelformat);
    tzl_gl_pixelformat_free_attributes(data.attributes, data.attribute_count);
    info->pixelformat = nullptr;
}

}  // namespace

extern "C" {

long tzl_gl_context_set_from_context_data(tzl_gl_context *ctx, tzl_gl_context_data *data, void *target,
                                          long kind)
{
    if (!ctx || !data) return TZL_ERR_INVALID_PTR;
    ctx->support = nullptr;
    ctx->native = data->native;
    ctx->display = data->display;
    ctx->native_pixelformat = data->native_pixelformat;
    ctx->target = target;
    ctx->target_kind = kind;
    ctx->fbo = nullptr;
    ctx->capture_texture = nullptr;
    ctx->matrix = nullptr;
    tzl_gl_proctable_free(ctx->procs);
    ctx->procs = tzl_gl_proctable_copy_default();
    tzl_gl_set_context(ctx);
    ctx->extensions = tzl_gl_get_extensions();
    ctx->support = tzl_gl_support_new();
    tzl_gl_support_init(ctx->support, ctx->extensions);
    return tzl_gl_procs_init();
}

tzl_gl_context *tzl_gl_create_context(void *target, tzl_gl_context_info *info)
{
    if (!info) return nullptr;
    if (!target && info->target_kind != TZL_GL_TARGET_NONE) {
        object_post(nullptr, "tzl.gl.context: NULL target");
        return nullptr;
    }
    tzl_gl_context_data data;
    tzl_gl_context_data_init(&data);
    bool madePixelformat = !info->pixelformat;
    data.pixelformat = info->pixelformat;
    if (!data.pixelformat) {
        data.pixelformat = tzl_gl_pixelformat_new();
        if (!data.pixelformat) {
            object_error(nullptr, "tzl.gl.context: unable to create new pixelformat: out of memory!");
            failurePath(data, info);
            return nullptr;
        }
        tzl_gl_context_pixelformat_from_info(data.pixelformat, &info->flags);
    }
    long kind = info->target_kind;
    info->renderer = 0;
    data.drawable = info->drawable;
    if (setupTarget(target, &data, kind) != TZL_ERR_NONE) {
        if (madePixelformat) tzl_gl_pixelformat_free(data.pixelformat);
        return nullptr;
    }
    if (tzl_gl_context_pixelformat_setup(&data, kind) != TZL_ERR_NONE) {
        failurePath(data, info);
        return nullptr;
    }
    if (tzl_gl_pixelformat_create_attributes(data.pixelformat, &data.attributes, &data.attribute_count) !=
        TZL_ERR_NONE) {
        tzl_gl_report_error("tzl.gl.context: error creating pixel format");
        object_error(nullptr, "tzl.gl.context: unable to get a valid pixel format!");
        failurePath(data, info);
        return nullptr;
    }
    if (tzl_gl_context_pixelformat_fallback(&data) != TZL_ERR_NONE || !data.native_pixelformat) {
        failurePath(data, info);
        return nullptr;
    }
    if (!data.pixelformat->accelerated) object_post(nullptr, "tzl.gl.context: using software renderer.");
    if (tzl_gl_context_docreate(&data, info->share) != TZL_ERR_NONE) {
        failurePath(data, info);
        return nullptr;
    }
    tzl_gl_pixelformat_free_attributes(data.attributes, data.attribute_count);
    data.attributes = nullptr;
    data.attribute_count = 0;
    auto *ctx = static_cast<tzl_gl_context *>(tzl_gl_context_record_alloc(sizeof(tzl_gl_context)));
    if (!ctx) {
        // Nothing would own the native context and its pixel format any more.
        nsglDestroyContext(data.native);
        tzl_gl_pixelformat_destroy_native(data.native_pixelformat);
        info->pixelformat = data.pixelformat;
        return nullptr;
    }
    tzl_gl_context_set_from_context_data(ctx, &data, target, kind);
    info->pixelformat = data.pixelformat;
    return ctx;
}

void tzl_gl_destroy_context(tzl_gl_context *ctx)
{
    if (!ctx) return;
    if (ctx->native) {
        tzl_gl_pixelformat_destroy_native(ctx->native_pixelformat);
        ctx->native_pixelformat = nullptr;
        nsglDestroyContext(ctx->native);
        ctx->native = nullptr;
    }
    tzl_gl_proctable_free(ctx->procs);
    sysmem_freeptr(ctx);
}

}  // extern "C"
