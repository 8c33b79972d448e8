// Small meshes the mesh and scene tests share.
#pragma once

#include <memory>

#include "math/types.h"
#include "mesh/mesh.h"

namespace kx::mesh::testing {

// The cube [-h, h]^3: 8 vertices (index bit 0 = +x, bit 1 = +y, bit 2 = +z) and 12 triangles
// wound counter-clockwise seen from outside.
inline void buildCube(TMesh& mesh, float h = 1) {
    mesh.CreateVertices(8);
    for (int i = 0; i < 8; ++i)
        mesh.SetVert(i, i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    mesh.CreateTriangles(12);
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        mesh.SetTri(2 * f, q[0], q[1], q[2]);
        mesh.SetTri(2 * f + 1, q[0], q[2], q[3]);
    }
}

inline std::unique_ptr<TMesh> cube(float h = 1, const math::TMat4f* matrix = nullptr) {
    auto mesh = std::make_unique<TMesh>(matrix);
    buildCube(*mesh, h);
    return mesh;
}

}  // namespace kx::mesh::testing
