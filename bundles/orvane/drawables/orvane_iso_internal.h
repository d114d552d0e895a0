// What the iso-surface's class and its evaluation share: the field read in place, the
// vertex rows of a chunk, the corner normals and the lattice's release.
#pragma once

#include <stdint.h>

#include "tzl_gliso.h"

namespace iso {

// 'INVI': no data to read.
constexpr long kInvalidInput = 0x494E5649L;

enum class Colouring { none, normal, sample };

// Plane 0 of a float32 field of up to three dimensions, a missing one counting as one
// cell; data null when the field has none.
struct FieldView {
    const char *data = nullptr;
    long dim[3] = {1, 1, 1};
    long stride[3] = {0, 0, 0};
    // The voxel at or below the 16.16 fixed-point unit-cube point.
    float at(const int64_t *point) const;
};

FieldView view_of(void *field);

// The corner's normal from the forward differences of the field over epsilon.
void normal_at(t_tzl_gl_isosurf *x, const FieldView &field, tzl_gl_isosurf_corner *corner);

// The chunk's vertex matrix as rows of 12 floats: false unless it is one.
bool vertex_rows(tzl_glchunk *chunk, char **data, long *row, long *rows);

void free_lattice(t_tzl_gl_isosurf *x);

}  // namespace iso
