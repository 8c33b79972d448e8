// Small triangle meshes the mesh tests share.
#pragma once

#include "mesh/mesh_edit.h"
#include "mesh/tri_mesh.h"

namespace kx::mesh::testing {

// The square from (-h, -h) to (h, h) in the plane z = 0, facing +z: vertices 0 (-h, -h),
// 1 (h, -h), 2 (h, h), 3 (-h, h), triangles (0, 1, 2) and (0, 2, 3), one list over both.
inline void buildSquare(TTriMesh& m, float h = 1) {
    const TVec3f vertices[] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    const TTriIndices triangles[] = {{{0, 1, 2}}, {{0, 2, 3}}};
    m.SetMesh(meshOf(vertices, triangles));
    m.TriLists.clear();
    m.addTriList(0, 1);
}

// One colour for all four vertices of the square.
inline void paint(TTriMesh& m, float r, float g, float b) {
    m.arrays.ColorComponents = 3;
    m.arrays.Colors.clear();
    for (int k = 0; k < 4; ++k)
        m.arrays.Colors.insert(m.arrays.Colors.end(), {r, g, b});
}

}  // namespace kx::mesh::testing
