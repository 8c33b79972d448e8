/*
 * Builds a triangle mesh geom and hands its shape data to adopt, which keeps it for as long as ODE
 * needs it.
 */
#include "physics/geom_trimesh.h"

#include <memory>

#include "physics/geom_kinds.h"
#include "physics/trimesh_shape.h"

namespace kx::physics {

TPhysGeomTriMesh::TPhysGeomTriMesh(TPhysSpace* space, mesh::TMesh* mesh) {
    auto shape = std::make_shared<TriMeshShape>(mesh);
    // An empty mesh still gets an ODE geom; hasShape then reports false.
    hasTriangles_ = !shape->empty();
    adopt(dCreateTriMesh(spaceOf(space), shape->data(), nullptr, nullptr, nullptr), shape);
}

void TPhysGeomTriMesh::ClearTCCache() {
    dGeomTriMeshClearTCCache(id());
}

}  // namespace kx::physics
