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

// A coordinate below the box replaces its minimum, otherwise one above replaces its maximum.
void extend(float value, float& min, float& max) {
    if (value < min)
        min = value;
    else if (value > max)
        max = value;
}

}  // namespace

void TSkinMesh::CopySMData(TSkinMesh* dest) const {
    if (dest != nullptr && dest != this) dest->SkinVerts = SkinVerts;
}

void TSkinMesh::SetupAnimations() {
    // The joints are put parents first: the vertices follow their joints to the new indexes.
    const std::vector<std::int32_t> moved = scene::SetupAnimations(skeleton());
    for (TSkinVertex& s : SkinVerts)
        if (s.Joint >= 0 && static_cast<std::size_t>(s.Joint) < moved.size())
            s.Joint = moved[static_cast<std::size_t>(s.Joint)];
    if (loading_) return;
    for (TSkinVertex& s : SkinVerts) {
        const scene::TJoint* joint = skeleton().joint(s.Joint);
        if (joint == nullptr) continue;
        const TMat4f& bind = joint->BindMatrix;
        s.Position = math::VectorInverseRotate(math::VectorInverseTranslate(s.Position, bind), bind);
        s.Normal = math::VectorInverseRotate(s.Normal, bind);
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
    const std::vector<scene::TJoint>& joints = skeleton().Joints;
    const bool normals = !arrays.Normals.empty() && arrays.Normals.size() == vertices.size();
    const std::size_t n = std::min(vertices.size(), SkinVerts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TSkinVertex& s = SkinVerts[i];
        if (s.Joint < 0 || static_cast<std::size_t>(s.Joint) >= joints.size()) {
            vertices[i] = s.Position;
            if (normals) arrays.Normals[i] = s.Normal;
            continue;
        }
        const TMat4f& m = joints[static_cast<std::size_t>(s.Joint)].CurrentMatrix;
        vertices[i] = point(m, s.Position);
        if (normals) arrays.Normals[i] = direction(m, s.Normal);
    }
    if (vertices.empty()) return;
    Min = Max = vertices[0];
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        extend(vertices[i].x, Min.x, Max.x);
        extend(vertices[i].y, Min.y, Max.y);
        extend(vertices[i].z, Min.z, Max.z);
    }
    Cent = math::VectorScale(math::VectorAdd(Min, Max), 0.5f);
    BRad = math::VectorDist(Cent, Min);
    if (ShadowMode != 0) mesh->ComputeShadowPlaneEq();
}

}  // namespace kx::mesh
