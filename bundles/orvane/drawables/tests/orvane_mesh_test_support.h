// Support of the mesh tests: a mesh made by class name, matrices of any type filled by
// a function of column, row and plane, and reads of a cache's vertices.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "orvane_drawables_test_support.h"
#include "ruv/atom.h"
#include "tzl_glmesh.h"

namespace meshtest {

using drawtest::S;
using V3 = std::array<double, 3>;

// Owns one matrix object and frees it at the end of the scope. Copying is deleted because two
// owners would free the same object twice.
struct Matrix {
    void *m;
    Matrix(const char *type, long planes, long w, long h, long dimcount = 2)
    {
        t_tzl_matrix_info info;
        // The defaults must come first, since the lines below overwrite only some of the fields.
        tzl_matrix_info_default(&info);
        info.type = S(type);
        info.planecount = planes;
        info.dimcount = dimcount;
        info.dim[0] = w;
        info.dim[1] = h;
        m = tzl_object_new(S("tzl_matrix"), &info);
        // ASSERT cannot be used in a constructor, as it returns a value-less result from the
        // function; so a failed creation leaves m null, which the destructor checks.
        EXPECT_NE(m, nullptr);
    }
    ~Matrix()
    {
        if (m) tzl_object_free(m);
    }
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    // Every value of cell (column, row), plane p, from f.
    void fill(const std::function<double(long, long, long)> &f)
    {
        // Read back from the object because the strides are not chosen by the constructor above.
        const t_tzl_matrix_info info = drawtest::info_of(m);
        char *data = nullptr;
        tzl_object_method(m, S("getdata"), &data);
        // A one-dimensional matrix is filled as a single row, whatever height was passed in.
        for (long j = 0; j < (info.dimcount > 1 ? info.dim[1] : 1); ++j)
            for (long i = 0; i < info.dim[0]; ++i)
                for (long p = 0; p < info.planecount; ++p) {
                    // Strides are bytes, so rows may be padded. With strides of 12 and 48, column
                    // 2 of row 1 starts at byte 72.
                    char *cell = data + j * info.dimstride[1] + i * info.dimstride[0];
                    const double v = f(i, j, p);
                    // Integer types drop the fraction, so 2.9 is stored as 2, and char values must
                    // fit 0 to 255. Any type not named here is written as double.
                    if (info.type == S("char"))
                        reinterpret_cast<unsigned char *>(cell)[p] = (unsigned char)v;
                    else if (info.type == S("long"))
                        reinterpret_cast<int32_t *>(cell)[p] = (int32_t)v;
                    else if (info.type == S("float32"))
                        reinterpret_cast<float *>(cell)[p] = (float)v;
                    else
                        reinterpret_cast<double *>(cell)[p] = v;
                }
    }
};

// A matrix registered under a name while it lives.
struct NamedMatrixOf : Matrix {
    NamedMatrixOf(const char *name, const char *type, long planes, long w, long h)
        : Matrix(type, planes, w, h)
    {
        // The registered object replaces m, so the base destructor frees what registration
        // returned.
        if (m) m = tzl_object_register(m, S(name));
    }
};

struct Mesh {
    t_tzl_gl_mesh *x;
    explicit Mesh(const char *dest = "")
    {
        // Runs before the object is made, as the class has to exist by then.
        EXPECT_EQ(tzl_gl_mesh_init(), 0);
        atom a;
        atom_setsym(&a, S(dest));
        x = static_cast<t_tzl_gl_mesh *>(tzl_object_new(S("tzl_gl_mesh"), (void *)1L, &a));
        EXPECT_NE(x, nullptr);
    }
    ~Mesh() { tzl_object_free(x); }
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;

    // Calls the mesh's matrix method directly with the matrix object as its one argument;
    // send_name passes a symbol instead.
    long send(const char *message, const Matrix &matrix)
    {
        atom a;
        atom_setobj(&a, matrix.m);
        return tzl_gl_mesh_tzl_matrix(x, S(message), 1, &a);
    }
    long send_name(const char *message, const char *name)
    {
        atom a;
        atom_setsym(&a, S(name));
        return tzl_gl_mesh_tzl_matrix(x, S(message), 1, &a);
    }
    tzl_gl_cache *cache(const char *name)
    {
        // The index cache is taken from its slot, not through the lookup by name.
        if (std::string(name) == "index") return x->caches[TZL_GL_CACHE_INDEX];
        return tzl_gl_mesh_get_cache_by_name(x, S(name));
    }
    // Vertex i of a three-value cache, rounded to 1e-6.
    V3 vec3(const char *name, long i)
    {
        const tzl_gl_cache *c = cache(name);
        V3 v{};
        // A missing, empty or too narrow cache gives (0, 0, 0), so expect a nonzero vertex when
        // testing that data arrived. The index i is not checked against the cache's size.
        if (!c || !c->data || c->planes < 3) return v;
        for (int k = 0; k < 3; ++k) {
            const double d = c->data_type == GL_DOUBLE
                                 ? static_cast<const double *>(c->data)[i * c->planes + k]
                                 : static_cast<const float *>(c->data)[i * c->planes + k];
            // Rounding lets float and double caches be compared exactly: 0.70710678 becomes
            // 0.707107 in both.
            v[k] = std::round(d * 1e6) / 1e6;
        }
        return v;
    }
};

}  // namespace meshtest
