#include "physics/geom_trimesh.h"

#include <memory>

#include "physics/geom_kinds.h"
#include "physics/trimesh_shape.h"

namespace kx::physics {

TPhysGeomTriMesh::TPhysGeomTriMesh(TPhysSpace* space, const TriangleSoup& mesh) {
    auto shape = std::make_shared<TriMeshShape>(mesh);
    adopt(dCreateTriMesh(spaceOf(space), shape->data(), nullptr, nullptr, nullptr), shape);
}

void TPhysGeomTriMesh::ClearTCCache() { dGeomTriMeshClearTCCache(id()); }

}  // namespace kx::physics
