// The animated meshes the mesh tests share: a frame-animated triangle and a skinned arm.
#pragma once

#include <memory>
#include <string>

#include "mesh/ani_mesh.h"
#include "mesh/mesh_edit.h"
#include "mesh/skin_mesh.h"
#include "scene/joints.h"

namespace kx::mesh::testing {

// The triangle (0, 0), (1, 0), (0, 1) in three frames, moved by 0, 10 and 20 along x (normals
// turning from +z toward +x), with one frame animation of keys (frame 0, time 0) and (frame 1,
// time 10).
inline std::unique_ptr<TAniMesh> slidingTriangle(bool loop = false) {
    auto m = std::make_unique<TAniMesh>();
    const TVec3f corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const TTriIndices triangles[] = {{{0, 1, 2}}};
    m->SetMesh(meshOf(corners, triangles));
    m->addTriList(0, 0);
    m->FrameNormals = true;
    for (int f = 0; f < 3; ++f) {
        TVertexFrame frame;
        for (const TVec3f& c : corners) {
            frame.Verts.push_back({c.x + 10.0f * static_cast<float>(f), c.y, c.z});
            frame.Normals.push_back({static_cast<float>(f), 0, 1});
        }
        m->Frames.push_back(frame);
    }
    m->SetMinMax();
    m->CreateAnimations(1);
    scene::CreateAnimationData(m->skeleton(), 0, 0, "slide", 0);
    m->CreateFrameAnimationData(0, 2, loop);
    m->SetAnimationFrame(0, 0, 0, 0);
    m->SetAnimationFrame(0, 1, 1, 10);
    m->SetupAnimations();
    return m;
}

// An arm along +x from 0 to 2, a strip of `segments` quads of height 0.2 (y from -0.1 to 0.1):
// the shoulder joint at the origin, the elbow at (1, 0, 0). Vertices left of x = 1 hang on the
// shoulder, the others on the elbow; the skin is given in the arm's own coordinates and set up
// into joint frames. Animation 0 bends the elbow from 0 (key 0, time 0) to 90 degrees about z
// (key 1, time 10). With `elbowFirst` the elbow is stored before its parent.
inline std::unique_ptr<TSkinMesh> arm(int segments = 8, bool elbowFirst = false) {
    auto m = std::make_unique<TSkinMesh>();
    scene::Skeleton& s = m->skeleton();
    const std::int32_t shoulder = elbowFirst ? 1 : 0, elbow = 1 - shoulder;
    scene::CreateJoints(s, 2);
    scene::CreateJointData(s, shoulder, 0, 0, "shoulder", -1, 0);
    scene::CreateJointData(s, elbow, 0, 2, "elbow", shoulder, 0);
    scene::SetJointOrigin(s, elbow, {1, 0, 0}, {0, 0, 0});
    scene::SetJointRotationKey(s, elbow, 0, {0, 0, 0});
    scene::SetJointRotationKey(s, elbow, 1, {0, 0, 90});
    scene::CreateAnimations(s, 1);
    scene::CreateAnimationData(s, 0, 1, "bend", 0);
    scene::CreateCycleData(s, 0, 0, elbow, 0, 2, false);
    scene::SetCycleRotationFrame(s, 0, 0, 0, 0, 0);
    scene::SetCycleRotationFrame(s, 0, 0, 1, 1, 10);
    std::vector<TVec3f> vertices;
    std::vector<TTriIndices> triangles;
    for (int k = 0; k <= segments; ++k) {
        const float x = 2.0f * static_cast<float>(k) / static_cast<float>(segments);
        for (const float y : {-0.1f, 0.1f}) {
            vertices.push_back({x, y, 0});
            m->SkinVerts.add({x, y, 0}, {0, 0, 1}, x < 1 ? shoulder : elbow);
        }
        if (k == segments) continue;
        const std::int32_t a = 2 * k;
        triangles.push_back({{a, a + 2, a + 3}});
        triangles.push_back({{a, a + 3, a + 1}});
    }
    m->SetMesh(meshOf(vertices, triangles));
    m->addTriList(0, static_cast<std::int32_t>(triangles.size()) - 1);
    m->arrays.Normals.assign(vertices.size(), TVec3f{});
    m->SetupAnimations();
    return m;
}

}  // namespace kx::mesh::testing
