#include "physics/trimesh_shape.h"

#include <string>

#include "physics/physics_error.h"

namespace kx::physics {

namespace {

std::vector<dTriIndex> checkedIndices(const TriangleSoup& mesh) {
    if (mesh.indices.size() % 3 != 0)
        throw PhysicsError("a triangle mesh needs three indices per triangle, not " +
                           std::to_string(mesh.indices.size()));
    std::vector<dTriIndex> indices;
    indices.reserve(mesh.indices.size());
    for (const std::int32_t index : mesh.indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= mesh.vertices.size())
            throw PhysicsError("triangle index " + std::to_string(index) + " is outside the " +
                               std::to_string(mesh.vertices.size()) + " vertices");
        indices.push_back(static_cast<dTriIndex>(index));
    }
    return indices;
}

}  // namespace

TriMeshShape::TriMeshShape(const TriangleSoup& mesh)
    : indices_(checkedIndices(mesh)), data_(dGeomTriMeshDataCreate()) {
    points_.reserve(4 * mesh.vertices.size());
    for (const TVec3f& v : mesh.vertices)
        points_.insert(points_.end(), {v.x, v.y, v.z, 1.0f});
    if (indices_.empty()) return;  // ODE cannot build data without triangles; the geom then touches nothing
    dGeomTriMeshDataBuildSingle(data_, points_.data(), 4 * sizeof(float), static_cast<int>(mesh.vertices.size()),
                                indices_.data(), static_cast<int>(indices_.size()), 3 * sizeof(dTriIndex));
    // Face angles let ODE collide convex shapes (the cone) with the mesh.
    dGeomTriMeshDataPreprocess2(
        data_, (1U << dTRIDATAPREPROCESS_BUILD_CONCAVE_EDGES) | (1U << dTRIDATAPREPROCESS_BUILD_FACE_ANGLES), nullptr);
}

TriMeshShape::~TriMeshShape() { dGeomTriMeshDataDestroy(data_); }

}  // namespace kx::physics
