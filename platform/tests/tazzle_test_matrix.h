// Matrices of the engine's tests: made from a type, a plane count and sizes, their
// information and cells read back in place.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

namespace tazzletest {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// Owns one tzl_matrix and frees it at the end of its scope; copying is deleted because two owners
// would free the same object.
struct Matrix {
    void *m;
    Matrix(const char *type, long planes, std::vector<long> dims)
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = S(type);
        info.planecount = planes;
        info.dimcount = (long)dims.size();
        for (size_t i = 0; i < dims.size(); ++i) info.dim[i] = dims[i];
        m = tzl_object_new(S("tzl_matrix"), &info);
        EXPECT_NE(m, nullptr);
    }
    ~Matrix() { tzl_object_free(m); }
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    // Asks the matrix each time, so the answer is right after a calculation has reshaped it.
    t_tzl_matrix_info info() const
    {
        t_tzl_matrix_info i{};
        tzl_object_method(m, S("getinfo"), &i);
        return i;
    }
    // Adds index times byte stride for each dimension and returns the cell's first plane. With
    // strides 12 and 32, {1, 2} lies at byte 76. Indices are not checked, and T must suit the cell
    // type.
    template <typename T>
    T *cell(std::vector<long> at) const
    {
        const t_tzl_matrix_info i = info();
        char *p = nullptr;
        tzl_object_method(m, S("getdata"), &p);
        for (size_t k = 0; k < at.size(); ++k) p += at[k] * i.dimstride[k];
        return reinterpret_cast<T *>(p);
    }
};

}  // namespace tazzletest
