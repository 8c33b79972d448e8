/*
 * Copies a mesh into flat arrays and has ODE build its collision data over them, leaving the data
 * unbuilt when no usable triangle remains.
 */
#include "physics/trimesh_shape.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "mesh/mesh.h"

namespace kx::physics {

namespace {

// One bad corner drops the whole triangle: with 4 vertices, (1, 2, 4) goes and (1, 2, 3) stays.
std::vector<dTriIndex> usableIndices(const mesh::TMesh& mesh) {
    const auto count = static_cast<std::int64_t>(mesh.vertices().size());
    std::vector<dTriIndex> indices;
    indices.reserve(3 * mesh.triangles().size());
    for (const math::TTriIndices& t : mesh.triangles()) {
        const bool inside =
            std::all_of(std::begin(t.v), std::end(t.v), [&](std::int32_t i) { return i >= 0 && i < count; });
        if (inside) indices.insert(indices.end(), std::begin(t.v), std::end(t.v));
    }
    return indices;
}

}  // namespace

TriMeshShape::TriMeshShape(const mesh::TMesh* mesh) : data_(dGeomTriMeshDataCreate()) {
    if (mesh == nullptr) return;
    indices_ = usableIndices(*mesh);
    // ODE keeps pointers into points_ and indices_ instead of copying them, so neither may grow or
    // be reassigned once the data is built.
    points_.reserve(4 * mesh->vertices().size());
    for (const math::TVec3f& v : mesh->vertices())
        points_.insert(points_.end(), {v.x, v.y, v.z, 1.0f});
    if (indices_.empty()) return;  // ODE cannot build data without triangles: the geom is never collided
    dGeomTriMeshDataBuildSingle(data_, points_.data(), 4 * sizeof(float), mesh->GetVertNum(), indices_.data(),
                                static_cast<int>(indices_.size()), 3 * sizeof(dTriIndex));
    // Face angles let ODE collide convex shapes (the cone) with the mesh.
    dGeomTriMeshDataPreprocess2(
        data_, (1U << dTRIDATAPREPROCESS_BUILD_CONCAVE_EDGES) | (1U << dTRIDATAPREPROCESS_BUILD_FACE_ANGLES),
        nullptr);
}

// The body runs before the member vectors are destroyed, so ODE's data goes before the arrays it
// points into.
TriMeshShape::~TriMeshShape() {
    dGeomTriMeshDataDestroy(data_);
}

}  // namespace kx::physics
