// The grid shapes' generators, apart from the class so that the tests and the benchmark
// reach them: each writes every vertex of a W x H grid of 12-float vertices (position,
// texture coordinates, normal, colour) and a parallel grid of 3-float tangents.
#pragma once

#include "ruv/core.h"

namespace gridshape {

enum class Shape { sphere, torus, cylinder, opencylinder, cube, opencube, plane, circle, cone, capsule };

// The shape a name stands for; any other name is a sphere.
Shape shape_of(symbol *name);

struct Grid {
    char *vertices;   // row 0, vertex 0
    long vertex_row;  // bytes from one row to the next
    char *tangents;   // row 0, tangent 0
    long tangent_row;
    long width, height;  // columns, rows; at least 2 each
};

// Writes the shape; the cube, open cube, cylinder and cone write nothing with 2 rows.
void generate(Shape shape, const Grid &grid, double rad_minor, const float colour[4]);

}  // namespace gridshape
