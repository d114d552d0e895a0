// A current context record on this server, made the way context creation makes one for
// a request: a pixel format from the request's flags, the step-down until the system
// takes one, a GLX context on its pbuffer, and the record's own entry-point table.
#pragma once

#include <vector>

#include "bundles/orvane/context/tzl_glprocs.h"

struct TestContext {
    tzl_gl_context record{};
    tzl_gl_context_data data{};
    tzl_gl_pixelformat *pf = nullptr;

    explicit TestContext(long flags = 1 | 2, bool makeCurrent = true, long kind = 0)
    {
        tzl_gl_context_data_init(&data);
        pf = tzl_gl_pixelformat_new();
        pf->target_kind = kind;
        tzl_gl_context_pixelformat_from_info(pf, &flags);
        data.pixelformat = pf;
        tzl_gl_pixelformat_create_attributes(pf, &data.attributes, &data.attribute_count);
        tzl_gl_context_pixelformat_setup(&data, kind);
        tzl_gl_context_pixelformat_fallback(&data);
        if (data.native_pixelformat) tzl_gl_context_docreate(&data, nullptr);
        record.native = data.native;
        record.target_kind = TZL_GL_TARGET_NONE;
        record.procs = tzl_gl_proctable_copy_default();
        if (makeCurrent && data.native) tzl_gl_set_context(&record);
    }
    ~TestContext()
    {
        if (tzl_gl_get_context() == &record) tzl_gl_set_context(nullptr);
        tzl_gl_proctable_free(record.procs);
        nsglDestroyContext(data.native);
        tzl_gl_pixelformat_destroy_native(data.native_pixelformat);
        tzl_gl_pixelformat_free_attributes(data.attributes, data.attribute_count);
        tzl_gl_pixelformat_free(pf);
    }
    TestContext(const TestContext &) = delete;
    TestContext &operator=(const TestContext &) = delete;

    bool current() const { return tzl_gl_get_context() == &record; }
    std::vector<uint32_t> attributes() const
    {
        return std::vector<uint32_t>(data.attributes, data.attributes + data.attribute_count);
    }
};
