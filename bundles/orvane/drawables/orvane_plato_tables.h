// The five Platonic solids' vertex tables in the chunk's plane layout: three vertices a
// triangle, counter-clockwise seen from outside, texture coordinates laying the faces
// out inside the unit square; the cube and the dodecahedron carry 13 planes (zero
// normals and colours, and edge flags that hide the diagonals of their faces).
#pragma once

#include <vector>

namespace plato {

struct Table {
    long planes = 0;
    long vertices = 0;
    std::vector<float> values;  // vertices x planes
};

// Shape 1 tetrahedron, 2 hexahedron, 3 octahedron, 4 dodecahedron, 5 icosahedron.
const Table &table(long shape);

}  // namespace plato
