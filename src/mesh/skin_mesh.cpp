// TSkinMesh: skinning from the joints' current matrices, and the conversion into joint frames.
#include "mesh/skin_mesh.h"

#include <algorithm>

#include "math/vector.h"
#include "scene/animation.h"

namespace kx::mesh {

namespace {

// The matrix applied to a point (with its translation) and to a direction (without), written out
// because this is the inner loop of every skinned step.
TVec3f point(const TMat4f& m, const TVec3f& v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

TVec3f direction(const TMat4f& m, const TVec3f& v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// A coordinate below the box replaces its minimum, one above replaces its maximum (written
// without branches: the two cannot both happen while the minimum is not above the maximum).
void extend(float value, float& min, float& max) {
    min = std::min(min, value);
    max = std::max(max, value);
}

// The inner loop of every skinned step, once with normals and once without, so that neither
// branches on them per vertex. The matrices are a contiguous copy, and nothing written aliases
// what is read, so the compiler keeps no value in memory for the stores' sake.
template <bool WithNormals>
void skinVertices(const TSkinVertices& skin, std::size_t n, const TMat4f* __restrict matrices, std::size_t joints,
                  TVec3f* __restrict vertices, TVec3f* __restrict normals) {
    const TVec3f* __restrict positions = skin.Positions.data();
    const TVec3f* __restrict skinNormals = skin.Normals.data();
    const std::int32_t* __restrict skinJoints = skin.Joints.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t joint = skinJoints[i];
        // One comparison for both ends: a negative joint is a huge unsigned one.
        if (static_cast<std::size_t>(static_cast<std::uint32_t>(joint)) >= joints) {
            vertices[i] = positions[i];
            if constexpr (WithNormals) normals[i] = skinNormals[i];
            continue;
        }
        const TMat4f& m = matrices[static_cast<std::size_t>(joint)];
        vertices[i] = point(m, positions[i]);
        if constexpr (WithNormals) normals[i] = direction(m, skinNormals[i]);
    }
}

}  // namespace

std::size_t TSkinVertices::size() const {
    return std::min({Positions.size(), Normals.size(), Joints.size()});
}

void TSkinVertices::add(const TVec3f& position, const TVec3f& normal, std::int32_t joint) {
    Positions.push_back(position);
    Normals.push_back(normal);
    Joints.push_back(joint);
}

void TSkinVertices::clear() {
    Positions.clear();
    Normals.clear();
    Joints.clear();
}

void TSkinMesh::CopySMData(TSkinMesh* dest) const {
    if (dest != nullptr && dest != this) dest->SkinVerts = SkinVerts;
}

void TSkinMesh::SetupAnimations() {
    // The joints are put parents first: the vertices follow their joints to the new indexes.
    const std::vector<std::int32_t> moved = scene::SetupAnimations(skeleton());
    for (std::int32_t& joint : SkinVerts.Joints)
        if (joint >= 0 && static_cast<std::size_t>(joint) < moved.size()) joint = moved[static_cast<std::size_t>(joint)];
    if (loading_) return;
    for (std::size_t i = 0; i < SkinVerts.size(); ++i) {
        const scene::TJoint* joint = skeleton().joint(SkinVerts.Joints[i]);
        if (joint == nullptr) continue;
        const TMat4f& bind = joint->BindMatrix;
        TVec3f& position = SkinVerts.Positions[i];
        position = math::VectorInverseRotate(math::VectorInverseTranslate(position, bind), bind);
        SkinVerts.Normals[i] = math::VectorInverseRotate(SkinVerts.Normals[i], bind);
    }
}

void TSkinMesh::finishLoading() {
    loading_ = true;
    SetupAnimations();
    loading_ = false;
}

void TSkinMesh::Animate(std::int32_t anim, std::int32_t delta) {
    if (scene::animateSkeleton(*this, anim, delta)) skin();
}

void TSkinMesh::skin() {
    TMesh* mesh = GetMesh();
    if (mesh == nullptr) return;
    const std::span<TVec3f> vertices = mesh->vertices();
    const std::size_t n = std::min(vertices.size(), SkinVerts.size());
    matrices_.clear();
    for (const scene::TJoint& joint : skeleton().Joints)
        matrices_.push_back(joint.CurrentMatrix);
    if (!arrays.Normals.empty() && arrays.Normals.size() == vertices.size())
        skinVertices<true>(SkinVerts, n, matrices_.data(), matrices_.size(), vertices.data(), arrays.Normals.data());
    else
        skinVertices<false>(SkinVerts, n, matrices_.data(), matrices_.size(), vertices.data(), nullptr);
    if (vertices.empty()) return;
    // In locals: the members could alias the vertices and would be stored on every step.
    TVec3f min = vertices[0], max = vertices[0];
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        extend(vertices[i].x, min.x, max.x);
        extend(vertices[i].y, min.y, max.y);
        extend(vertices[i].z, min.z, max.z);
    }
    Min = min;
    Max = max;
    Cent = math::VectorScale(math::VectorAdd(Min, Max), 0.5f);
    BRad = math::VectorDist(Cent, Min);
    if (ShadowMode != 0) mesh->ComputeShadowPlaneEq();
}

}  // namespace kx::mesh
