// Making and destroying context records: a request's pixel format, stepped down until
// the system takes one, a native context sharing objects with the request's, and the
// record filled with its own entry-point table and the process's support record. A
// matrix destination takes over the current record instead: it draws into a
// framebuffer object of the matrix's size, reached by class name through the engine.
#include "platform/tazzle/tazzleapi.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glprocs.h"

void *(*tzl_gl_context_record_alloc)(long size) = sysmem_newptrclear;

namespace {

symbol *sym(const char *text)
{
    return gensym(text);
}

// The offscreen surface of a matrix record, made by class name: the framebuffer class
// lives with the textures, above this library.
void *newOffscreenFbo(const t_tzl_matrix_info *info)
{
    void *fbo = tzl_object_new(sym("tzl_gl_fbo"));
    if (fbo)
        tzl_object_method(fbo, sym("init_offscreen"), reinterpret_cast<void *>(info->dim[0]),
                          reinterpret_cast<void *>(info->dim[1]));
    return fbo;
}

void freeEngineObject(void *&x)
{
    if (x) tzl_object_free(x);
    x = nullptr;
}

// What a matrix record owns besides its native context.
void releaseMatrixObjects(tzl_gl_context *ctx)
{
    freeEngineObject(ctx->fbo);
    freeEngineObject(ctx->capture_texture);
    freeEngineObject(ctx->matrix);
}

void failurePath(tzl_gl_context_data &data, tzl_gl_context_info *info)
{
    nsglDestroyContext(data.native);
    tzl_gl_pixelformat_destroy_native(data.native_pixelformat);
    tzl_gl_pixelformat_free(data.pixelformat);
    tzl_gl_pixelformat_free_attributes(data.attributes, data.attribute_count);
    info->pixelformat = nullptr;
}

// A window's or pwindow's new context goes on its view and gets its sampling and
// buffers, current in the system though no record is current yet.
long attachAndSetUp(long kind, tzl_gl_context_data &data)
{
    if (kind != TZL_GL_TARGET_WINDOW && kind != TZL_GL_TARGET_PWINDOW) return TZL_ERR_NONE;
    if (long result = tzl_gl_context_attach_window(kind, &data)) return result;
    if (long result = tzl_gl_context_update(data.native, &data)) return result;
    if (long result = tzl_gl_context_set_multisampling(kind, data.pixelformat)) return result;
    return tzl_gl_context_set_buffering(data.pixelformat);
}

}  // namespace

extern "C" {

long tzl_gl_context_set_from_context_data(tzl_gl_context *ctx, tzl_gl_context_data *data, void *target,
                                          long kind)
{
    if (!ctx || !data) return TZL_ERR_INVALID_PTR;
    // A matrix record filled again gives up its framebuffer and matrix first.
    if (ctx->target_kind == TZL_GL_TARGET_MATRIX) releaseMatrixObjects(ctx);
    ctx->support = nullptr;
    ctx->native = data->native;
    ctx->display = data->display;
    ctx->native_pixelformat = data->native_pixelformat;
    ctx->target = target;
    ctx->target_kind = kind;
    ctx->fbo = nullptr;
    ctx->capture_texture = nullptr;
    ctx->matrix = kind == TZL_GL_TARGET_MATRIX ? data->matrix : nullptr;
    tzl_gl_proctable_free(ctx->procs);
    ctx->procs = tzl_gl_proctable_copy_default();
    // A matrix record is the caller's current record already.
    if (kind != TZL_GL_TARGET_MATRIX) tzl_gl_set_context(ctx);
    ctx->extensions = tzl_gl_get_extensions();
    ctx->support = tzl_gl_support_new();
    tzl_gl_support_init(ctx->support, ctx->extensions);
    if (kind == TZL_GL_TARGET_MATRIX)
        ctx->fbo = newOffscreenFbo(static_cast<t_tzl_matrix_info *>(data->matrix_info));
    return tzl_gl_procs_init();
}

// The destination of a kind and the pixel format it asks for; kinds without a
// destination draw through a pbuffer, like a window before it is attached.
long tzl_gl_context_setup_target(long kind, void *target, tzl_gl_context_data *data)
{
    if (!data || !data->pixelformat) return TZL_ERR_INVALID_PTR;
    switch (kind) {
        case TZL_GL_TARGET_NONE:
            data->pixelformat->target_kind = 0;
            data->pixelformat->color_mode = 4;
            return TZL_ERR_NONE;
        case TZL_GL_TARGET_MATRIX:
            return tzl_gl_context_setup_matrix_target(target, data);
        case TZL_GL_TARGET_WINDOW:
            return tzl_gl_context_setup_window_target(target, data);
        case TZL_GL_TARGET_PWINDOW:
            return tzl_gl_context_setup_pwindow_target(target, data);
        default:
            return TZL_ERR_INVALID_PTR;
    }
}

long tzl_gl_context_setup_matrix_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data || !data->pixelformat) return TZL_ERR_INVALID_PTR;
    if (!tzl_object_is(target) || tzl_object_classname(target) != sym("tzl_matrix")) {
        object_post(nullptr, "tzl.gl.context: invalid matrix for offscreen context");
        return TZL_ERR_INVALID_PTR;
    }
    data->pixelformat->target_kind = 1;
    data->pixelformat->color_mode = 4;
    data->pixelformat->color_bits = 32;
    data->pixelformat->accelerated = 0;
    data->pixelformat->double_buffer = 0;
    return tzl_gl_context_setup_platform_matrix_target(target, data);
}

// A matrix for offscreen drawing: a copy of the destination's shape, drawn into and
// then copied out by the destination's owner.
long tzl_gl_context_setup_platform_matrix_target(void *target, tzl_gl_context_data *data)
{
    if (!target || !data || !data->matrix_info) return TZL_ERR_INVALID_PTR;
    auto *info = static_cast<t_tzl_matrix_info *>(data->matrix_info);
    if (!check_dest_matrix(target, info, &data->matrix_data)) return TZL_ERR_INVALID_OBJ;
    data->matrix = tzl_object_new(sym("tzl_matrix"), info);
    if (!check_dest_matrix(data->matrix, info, &data->matrix_data)) {
        freeEngineObject(data->matrix);
        return TZL_ERR_INVALID_OBJ;
    }
    return TZL_ERR_NONE;
}

long check_dest_matrix(void *matrix, void *info, void **data)
{
    if (!matrix || !info || !data) return 0;
    auto *mi = static_cast<t_tzl_matrix_info *>(info);
    tzl_object_method(matrix, sym("getinfo"), mi);
    tzl_object_method(matrix, sym("getdata"), data);
    if (mi->dimcount != 2) {
        object_error(nullptr, "tzl.gl.render: destination must be a 2D matrix.");
        return 0;
    }
    if (mi->planecount != 4) {
        object_error(nullptr, "tzl.gl.render: planecount of destination matrix must be 4.");
        return 0;
    }
    if (mi->type != sym("char")) {
        object_error(nullptr, "tzl.gl.render: type of destination matrix must be char.");
        return 0;
    }
    if (!*data) {
        object_error(nullptr, "tzl.gl.render: null data ptr for destination matrix!");
        return 0;
    }
    return 1;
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
    t_tzl_matrix_info matrixInfo{};
    if (kind == TZL_GL_TARGET_MATRIX) data.matrix_info = &matrixInfo;
    if (tzl_gl_context_setup_target(kind, target, &data) != TZL_ERR_NONE) {
        if (madePixelformat) tzl_gl_pixelformat_free(data.pixelformat);
        return nullptr;
    }
    if (kind == TZL_GL_TARGET_MATRIX) {
        // The caller's current record becomes the matrix record, native context and all.
        tzl_gl_context *ctx = tzl_gl_stored_context();
        if (!ctx) {
            freeEngineObject(data.matrix);  // nothing else would own it
        } else {
            data.native = ctx->native;
            data.display = ctx->display;
            // The record keeps owning the native pixel format it was made with.
            data.native_pixelformat = ctx->native_pixelformat;
            tzl_gl_context_set_from_context_data(ctx, &data, target, kind);
        }
        info->pixelformat = data.pixelformat;
        return ctx;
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
    if (tzl_gl_context_docreate(&data, info->share) != TZL_ERR_NONE ||
        attachAndSetUp(kind, data) != TZL_ERR_NONE) {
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
    if (ctx->target_kind == TZL_GL_TARGET_MATRIX) releaseMatrixObjects(ctx);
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
