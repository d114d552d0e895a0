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

// A framebuffer with one colour renderbuffer of the given size, bound while it lives.
struct TestFramebuffer {
    GLuint framebuffer = 0, colour = 0;
    TestFramebuffer(GLsizei width, GLsizei height)
    {
        tzl_gl_proctable *gl = _tzl_gl_get_proctable();
        gl->GenFramebuffersEXT(1, &framebuffer);
        gl->GenRenderbuffersEXT(1, &colour);
        gl->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        gl->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gl->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                       colour);
    }
    ~TestFramebuffer()
    {
        tzl_gl_proctable *gl = _tzl_gl_get_proctable();
        gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl->DeleteFramebuffersEXT(1, &framebuffer);
        gl->DeleteRenderbuffersEXT(1, &colour);
    }
    TestFramebuffer(const TestFramebuffer &) = delete;
    TestFramebuffer &operator=(const TestFramebuffer &) = delete;
    bool complete() const
    {
        return _tzl_gl_get_proctable()->CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) ==
               GL_FRAMEBUFFER_COMPLETE_EXT;
    }
};
