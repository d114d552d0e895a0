// What the files of the mesh and the NURBS surface share: the method cast and symbol
// shorthands of their class set-up, reads of a matrix, the test for a combined matrix,
// and the cache-set view the cache draws read.
#pragma once

#include "ruv/symbol.h"
#include "tzl_glmesh.h"

namespace mesh {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

inline symbol *S(const char *s)
{
    return gensym(s);
}

// A matrix's info (the engine's default for none) and its data (null for none).
inline t_tzl_matrix_info info_of(void *matrix)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    if (matrix) tzl_object_method(matrix, gensym("getinfo"), &info);
    return info;
}

inline char *data_of(void *matrix)
{
    char *data = nullptr;
    if (matrix) tzl_object_method(matrix, gensym("getdata"), &data);
    return data;
}

// A position matrix of four or more planes carries every attribute of the chunk layout.
bool is_combined(long slot, long planes);

// The cache set as the draws of the geometry layer read it.
tzl_gl_cache_owner owner_of(t_tzl_gl_mesh *x);

}  // namespace mesh
