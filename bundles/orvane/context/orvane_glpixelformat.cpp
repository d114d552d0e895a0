// Pixel-format records: their defaults, the request flags, the attribute list made from
// a record, and the step-down a context's set-up takes when the system refuses one.
#include <cstring>
#include <new>
#include <vector>

#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "tzl_glcontext.h"

namespace {

// Keeps target_kind across the wipe, since the caller's choice of target is not a default. Fields
// not named here end up zero, so float colour, stereo, multisampling and fullscreen start off.
void setDefaults(tzl_gl_pixelformat *pf)
{
    long kind = pf->target_kind;
    *pf = tzl_gl_pixelformat{};
    pf->target_kind = kind;
    pf->color_mode = 4;
    pf->color_bits = 32;
    pf->float_kind = 8;
    // A size of -1 asks for nothing: the attribute builder emits depth and stencil only when they
    // are above zero.
    pf->depth_bits = -1;
    pf->stencil_bits = -1;
    pf->accum_bits = pf->accum_red_bits = pf->accum_green_bits = pf->accum_blue_bits = pf->accum_alpha_bits =
        -1;
    pf->double_buffer = 1;
    pf->accelerated = 1;
    pf->unused_one = 1;
}

}  // namespace

extern "C" {

tzl_gl_pixelformat *tzl_gl_pixelformat_new(void)
{
    // The memory must come back zeroed, because setDefaults reads target_kind before it writes
    // anything; a new record thus starts with kind 0. The caller releases it with
    // tzl_gl_pixelformat_free.
    auto *pf = static_cast<tzl_gl_pixelformat *>(sysmem_newptrclear(sizeof(tzl_gl_pixelformat)));
    if (pf) setDefaults(pf);
    return pf;
}

long tzl_gl_pixelformat_reset(tzl_gl_pixelformat *pf)
{
    if (!pf) return TZL_ERR_GENERIC;
    setDefaults(pf);
    return TZL_ERR_NONE;
}

void tzl_gl_pixelformat_free(tzl_gl_pixelformat *pf)
{
    if (pf) sysmem_freeptr(pf);
}

// Overwrites only the fields the flags cover and leaves the rest of the record alone. Flags of 13
// (1 + 4 + 8) give a double buffer, no depth, acceleration, and one sample buffer with 4 samples.
long tzl_gl_context_pixelformat_from_info(tzl_gl_pixelformat *pf, const long *flags)
{
    if (!pf || !flags) return TZL_ERR_INVALID_PTR;
    long f = *flags;
    pf->double_buffer = f & 1;
    pf->depth_bits = (f & 2) ? 16 : 0;
    // Stores 4 rather than 1 when set, so test this field for non-zero, not for equality with 1.
    pf->accelerated = f & 4;
    pf->samples = (f & 8) ? 4 : 0;
    pf->sample_buffers = (f & 8) ? 1 : 0;
    pf->from_request_bit4 = (f & 16) ? 1 : 0;
    pf->stereo = (f & 32) ? 1 : 0;
    return TZL_ERR_NONE;
}

// Builds a zero-terminated list in which some attributes stand alone and others are followed by
// their value. A freshly defaulted record of kind 0 yields 80, 8, 32, 73, 72, 5, 0, and the count
// of 7 includes the terminator. On success the caller owns the list and gives it to
// tzl_gl_pixelformat_free_attributes.
long tzl_gl_pixelformat_create_attributes(tzl_gl_pixelformat *pf, uint32_t **list, uint32_t *count)
{
    if (!pf) return TZL_ERR_GENERIC;
    if (!list || !count) return TZL_ERR_INVALID_PTR;
    std::vector<uint32_t> out;
    auto add = [&](std::initializer_list<long> values) {
        for (long v : values) out.push_back(static_cast<uint32_t>(v));
    };
    if (pf->target_kind == 2)
        add({90});
    else if (pf->target_kind == 0)
        add({80});
    if (pf->color_mode == 3 || pf->color_mode == 4) {
        if (!pf->float_color)
            add({8, pf->color_bits});
        else if (pf->float_kind == 8 || pf->float_kind == 1)
            add({58, 8, pf->color_bits});
    }
    if (pf->accelerated) add({73, 72});
    if (pf->alpha_bits > 0) add({11, pf->alpha_bits});
    if (pf->depth_bits > 0) add({12, pf->depth_bits});
    if (pf->stencil_bits > 0) add({13, pf->stencil_bits});
    if (pf->double_buffer) add({5});
    if (pf->fullscreen > 0) add({54});
    if (pf->stereo) add({6});
    if (pf->sample_buffers > 0) add({59, 55, pf->sample_buffers, 56, pf->samples});
    if (pf->aux_buffers > 0) add({7, pf->aux_buffers});
    add({0});

    // The vector dies on return, so the list is copied into sysmem memory, which is what the
    // matching free expects.
    auto *copy = static_cast<uint32_t *>(sysmem_newptr(static_cast<long>(out.size() * sizeof(uint32_t))));
    if (!copy) {
        *list = nullptr;
        object_error(nullptr, "tzl.gl: error creating pixel format attributes: out of memory!");
        return TZL_ERR_INVALID_PTR;
    }
    std::memcpy(copy, out.data(), out.size() * sizeof(uint32_t));
    *list = copy;
    *count = static_cast<uint32_t>(out.size());
    return TZL_ERR_NONE;
}

void tzl_gl_pixelformat_free_attributes(uint32_t *list, uint32_t)
{
    if (list) sysmem_freeptr(list);
}

// The attribute list lives only for the duration of the choice. A null result means either that
// the list could not be built or that the system refused it; only the first is reported here.
nsgl_pixelformat *tzl_gl_pixelformat_create_native(tzl_gl_pixelformat *pf, uint32_t *display)
{
    uint32_t *list = nullptr;
    uint32_t count = 0;
    if (tzl_gl_pixelformat_create_attributes(pf, &list, &count) != TZL_ERR_NONE) {
        tzl_gl_report_error("tzl.gl: error creating pixel format");
        object_error(nullptr, "tzl.gl: unable to get a valid pixel format!");
        tzl_gl_pixelformat_free_attributes(list, count);
        return nullptr;
    }
    nsgl_pixelformat *native = nsglChoosePixelFormat(display, list);
    tzl_gl_pixelformat_free_attributes(list, count);
    return native;
}

nsgl_pixelformat *tzl_gl_pixelformat_create_native_from_attributes(const uint32_t *list, uint32_t *display)
{
    return list ? nsglChoosePixelFormat(display, list) : nullptr;
}

nsgl_pixelformat *tzl_gl_pixelformat_create_no_context(tzl_gl_pixelformat *pf, uint32_t *display, void *)
{
    return tzl_gl_pixelformat_create_native(pf, display);
}

// Returns TZL_ERR_NONE even when no format was found. Callers learn the outcome from
// tzl_gl_context_pixelformat_is_valid, or go on to the fallback.
long tzl_gl_context_pixelformat_setup(tzl_gl_context_data *data, long)
{
    if (!data || !data->pixelformat) return TZL_ERR_GENERIC;
    data->native_pixelformat = nullptr;
    // The display is passed on only for an accelerated request with a non-zero display; otherwise
    // the chooser gets null.
    uint32_t *display = data->pixelformat->accelerated && data->display ? &data->display : nullptr;
    data->native_pixelformat = tzl_gl_pixelformat_create_native(data->pixelformat, display);
    return TZL_ERR_NONE;
}

long tzl_gl_context_pixelformat_is_valid(const tzl_gl_context_data *data)
{
    return data && data->native_pixelformat;
}

long tzl_gl_pixelformat_destroy_native(nsgl_pixelformat *native)
{
    if (!native) return TZL_ERR_INVALID_PTR;
    nsglDestroyPixelFormat(native);
    return TZL_ERR_NONE;
}

// Gives up one feature per pass and retries: samples first, then float colour, then acceleration.
// The record is edited in place, so afterwards it describes the last format tried. A format
// already present skips the loop.
long tzl_gl_context_pixelformat_fallback(tzl_gl_context_data *data)
{
    if (!data || !data->pixelformat) return TZL_ERR_GENERIC;
    tzl_gl_pixelformat *pf = data->pixelformat;
    while (!data->native_pixelformat) {
        if (pf->samples >= 1) {
            // A request for 4 samples is retried with 2, then 0, before anything else is touched.
            pf->samples -= 2;
        } else if (pf->float_color && pf->float_kind) {
            long *parts[] = {&pf->red_bits, &pf->green_bits, &pf->blue_bits, &pf->alpha_bits};
            auto sum = [&] {
                long total = 0;
                for (long *p : parts) total += *p;
                return total;
            };
            // Float channels may only be absent, 16 or 32 bits wide; other widths become 32 before
            // the total is taken.
            for (long *p : parts)
                if (*p != 0 && *p != 16 && *p != 32) *p = 32;
            pf->color_bits = sum();
            if (pf->float_kind == 1) {
                pf->float_kind = 8;
            } else {
                // Clearing float_color keeps later passes out of this branch. Four 16-bit channels
                // become four 8-bit ones, so color_bits drops from 64 to 32.
                pf->float_color = 0;
                pf->float_kind = 0;
                for (long *p : parts)
                    if (*p != 0) *p = 8;
                pf->color_bits = sum();
            }
        } else if (pf->accelerated) {
            pf->accelerated = 0;
            data->display = 0;
        } else {
            // Nothing is left to give up: success is returned with native_pixelformat still null,
            // so check validity afterwards.
            return TZL_ERR_NONE;
        }
        tzl_gl_pixelformat_free_attributes(data->attributes, data->attribute_count);
        data->attributes = nullptr;
        // Cleared with the pointer because a failed build nulls the list but leaves the count
        // untouched.
        data->attribute_count = 0;
        if (tzl_gl_pixelformat_create_attributes(pf, &data->attributes, &data->attribute_count) !=
            TZL_ERR_NONE) {
            tzl_gl_report_error("tzl.gl.context: error creating pixel format");
            object_error(nullptr, "tzl.gl.context: unable to get a valid pixel format!");
            return TZL_ERR_GENERIC;
        }
        data->native_pixelformat = tzl_gl_pixelformat_create_no_context(pf, &data->display, nullptr);
    }
    return TZL_ERR_NONE;
}

}  // extern "C"
