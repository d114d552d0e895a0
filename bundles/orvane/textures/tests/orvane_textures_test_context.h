// A context record made the way the context view makes its root: kind 4, current,
// with the process's support record filled; and the texture classes registered.
#pragma once

#include <gtest/gtest.h>

#include "console_capture.h"
#include "ruv/symbol.h"
#include "tzl_glprocs.h"
#include "tzl_gltextures.h"

struct RootContext {
    tzl_gl_context_info info{};
    tzl_gl_context *ctx = nullptr;

    RootContext()
    {
        orvane_textures_init();
        ConsoleCapture quiet;  // the software renderer's notice
        info.flags = 1 | 2;
        info.target_kind = TZL_GL_TARGET_NONE;
        ctx = tzl_gl_create_context(nullptr, &info);
    }
    ~RootContext()
    {
        if (ctx) tzl_gl_destroy_context(ctx);
        tzl_gl_set_context(nullptr);
        tzl_gl_pixelformat_free(info.pixelformat);
    }
    RootContext(const RootContext &) = delete;
    RootContext &operator=(const RootContext &) = delete;
};

// A 2-D char matrix of the given planes and size, made by the engine.
inline void *newCharMatrix(long width, long height, long planes = 4, const char *type = "char",
                           long dimcount = 2)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym(type);
    info.dimcount = dimcount;
    info.dim[0] = width;
    info.dim[1] = height;
    info.planecount = planes;
    return tzl_object_new(gensym("tzl_matrix"), &info);
}

inline unsigned char *matrixData(void *matrix, t_tzl_matrix_info *info)
{
    char *data = nullptr;
    tzl_object_method(matrix, gensym("getinfo"), info);
    tzl_object_method(matrix, gensym("getdata"), &data);
    return reinterpret_cast<unsigned char *>(data);
}

// A matrix registered under a name, freed with the fixture.
struct NamedMatrix {
    void *matrix;
    symbol *name;
    NamedMatrix(const char *text, long width, long height)
        : matrix(newCharMatrix(width, height)), name(gensym(text))
    {
        if (matrix) matrix = tzl_object_register(matrix, name);
    }
    ~NamedMatrix()
    {
        if (matrix) tzl_object_free(matrix);
    }
    NamedMatrix(const NamedMatrix &) = delete;
    NamedMatrix &operator=(const NamedMatrix &) = delete;
    unsigned char *cell(long x, long y)
    {
        t_tzl_matrix_info info;
        unsigned char *data = matrixData(matrix, &info);
        return data + y * info.dimstride[1] + x * info.dimstride[0];
    }
};

// A current root context and a texture of the context "ctx", freed with the fixture.
struct TextureFixture : ::testing::Test {
    RootContext root;
    tzl_gl_texture *x = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        x = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("ctx")));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};
