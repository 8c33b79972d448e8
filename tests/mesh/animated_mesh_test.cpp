// Frame-animated and skinned meshes without a window: stepping, blending, cross-fades, bounds,
// compaction, skinning and their object-file records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mesh/animated_mesh_fixtures.h"
#include "scene/running_animations.h"

namespace kx::mesh {
namespace {

using testing::arm;
using testing::slidingTriangle;

constexpr float kEps = 1e-5f;

void expectVec(const TVec3f& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// In the sliding triangle vertex 0 has x = 10 * f in frame f, so this one number tells which
// frame, or which blend of two, is shown.
float firstX(const TTriMesh& m) {
    return m.GetMesh()->vertices()[0].x;
}

// Writes with the flag set, so the bytes include the header's joint entry. Tests compare these
// bytes to compare whole meshes.
template <typename Mesh>
std::string recordOf(const Mesh& m) {
    core::ByteWriter out;
    m.WriteToStream(out, true);
    return out.take();
}

// ---- frame animation --------------------------------------------------------------------------

TEST(FrameAnimation, BlendsBetweenTheKeysFramesAndTakesBoundsFromBoth) {
    const auto m = slidingTriangle();
    m->Animate(0, 5);
    EXPECT_EQ(firstX(*m), 5.0f);  // the exact midpoint of frames 0 and 1
    // The normals (0, 0, 1) and (1, 0, 1) are blended component by component and not brought back
    // to unit length.
    expectVec(m->arrays.Normals[1], 0.5f, 0, 1);
    EXPECT_EQ(m->CurrentFrame, 1);
    EXPECT_EQ(m->PreviousFrame, 0);
    expectVec(m->Min, 0, 0, 0);
    // Frame 1 reaches x = 1 + 10 = 11 and frame 0 starts at x = 0. The box spans both, although
    // the blended triangle only covers 5 to 6.
    expectVec(m->Max, 11, 1, 0);
    // The second argument is a step, not a point in time: 5 and 5 add up to 10, the time of the
    // last key.
    m->Animate(0, 5);
    EXPECT_EQ(firstX(*m), 10.0f);
}

TEST(FrameAnimation, EndsLoopingOrHoldingAndCallsTheEndCallback) {
    struct Case {
        bool loop;
        float x;  // after 5 + 8 + 1
        int ends;
    };
    // The steps lead to times 5, 13 and 14 on a length of 10. A loop wraps 13 to 3, reports one
    // end and goes on to 4. Without the loop the last key is held at x = 10, and each step past
    // the end reports an end again, hence 2.
    for (const Case c : {Case{true, 4, 1}, Case{false, 10, 2}}) {
        const auto m = slidingTriangle(c.loop);
        int ends = 0;
        m->SetEndAnimationCallback(0, [&](scene::TObj*, std::int32_t) { ++ends; });
        for (const std::int32_t delta : {5, 8, 1})
            m->Animate(0, delta);
        EXPECT_FLOAT_EQ(firstX(*m), c.x) << c.loop;
        EXPECT_EQ(ends, c.ends) << c.loop;
    }
}

TEST(FrameAnimation, UnknownAnimationsKeylessAnimationsAndLoopsWithoutLengthShowFrames) {
    auto m = slidingTriangle(true);
    m->Animate(0, 7);
    // Animation 0 is the only one, so -1 and 1 both name none, and the mesh falls back to frame 0.
    for (const std::int32_t anim : {-1, 1}) {
        m->Animate(0, 3);
        m->Animate(anim, 1);
        EXPECT_EQ(firstX(*m), 0.0f) << anim;
    }
    // An animation with no keys also falls back to frame 0.
    m->CreateFrameAnimationData(0, 0, true);
    m->SetupAnimations();
    m->Animate(0, 4);
    EXPECT_EQ(firstX(*m), 0.0f);
    m->CreateFrameAnimationData(0, 1, true);
    m->SetAnimationFrame(0, 0, 2, 0);  // one key at time 0: a loop without length
    m->SetupAnimations();
    // A length of 0 leaves nothing to wrap by, so Time has to stay 0 however large the step. The
    // single key names frame 2, hence x = 20.
    m->Animate(0, 1000000);
    EXPECT_EQ(m->FrameAnims[0].Time, 0);
    EXPECT_EQ(firstX(*m), 20.0f);
}

TEST(FrameAnimation, ReplaceAnimationFadesFromTheShownFrameTowardTheFirstKey) {
    const auto m = slidingTriangle();
    m->CreateAnimations(2);
    scene::CreateAnimationData(m->skeleton(), 0, 0, "hold", 0);
    scene::CreateAnimationData(m->skeleton(), 1, 0, "slide", 0);
    m->CreateFrameAnimationData(0, 1, true);
    m->SetAnimationFrame(0, 0, 2, 0);
    m->CreateFrameAnimationData(1, 2, false);
    m->SetAnimationFrame(1, 0, 0, 0);
    m->SetAnimationFrame(1, 1, 1, 10);
    m->SetupAnimations();
    // kxAnimate takes no mesh: it steps the animations that ShowAnimation has put among the
    // running ones.
    m->ShowAnimation(0);
    scene::kxAnimate(1);
    EXPECT_EQ(firstX(*m), 20.0f);
    m->ReplaceAnimation(0, 1, 10);
    for (int step = 1; step <= 9; ++step) {
        scene::kxAnimate(1);
        // The share of the new animation is one over the steps left, taken from the frame shown at
        // the start. Step 1 gives 20 - 20 / 10 = 18, step 9 gives 20 - 20 / 2 = 10, and step 10
        // arrives at 0. The fade is therefore slow at first and fast at the end.
        const float t = 1.0f / static_cast<float>(11 - step);
        EXPECT_NEAR(firstX(*m), 20 - 20 * t, 1e-4) << step;
    }
    scene::kxAnimate(1);
    EXPECT_EQ(firstX(*m), 0.0f);
    // Animation 1 has replaced 0, so it is the one to stop. The running animations are shared
    // between tests, and the mesh is about to be destroyed.
    m->HideAnimation(1);
}

TEST(FrameAnimation, KeysMayOnlyNameFrames) {
    const auto m = slidingTriangle();
    // Frames 0 to 2, keys 0 and 1 and animation 0 exist, so each call here is out of range in one
    // argument or has a negative key count.
    EXPECT_FALSE(m->SetAnimationFrame(0, 0, 3, 0));
    EXPECT_FALSE(m->SetAnimationFrame(0, 2, 0, 0));
    EXPECT_FALSE(m->SetAnimationFrame(-1, 0, 0, 0));
    EXPECT_FALSE(m->CreateFrameAnimationData(1, 2, false));
    EXPECT_FALSE(m->CreateFrameAnimationData(0, -1, false));
    // A refused call must leave the existing keys as they were.
    EXPECT_EQ(m->FrameAnims[0].Keys[1].Frame, 1);
}

// ---- compaction -------------------------------------------------------------------------------

TEST(AniMeshCompaction, CompactFramesDropsFramesNoKeyNames) {
    const auto m = slidingTriangle();
    // Moves the second key from frame 1 to frame 2, which leaves frame 1 without a key.
    m->SetAnimationFrame(0, 1, 2, 10);
    EXPECT_EQ(m->CompactFrames(), 1);
    EXPECT_EQ(m->FrameCount(), 2);
    // The old frame 2 moves up to index 1 and the key is renumbered with it. The x of 20 below
    // shows that the right frame was kept.
    EXPECT_EQ(m->FrameAnims[0].Keys[1].Frame, 1);
    EXPECT_EQ(m->Frames[1].Verts[0].x, 20);
}

TEST(AniMeshCompaction, CompactVerticesDropsUnlistedTrianglesAndUnusedVertices) {
    // Four triangles over six vertices: triangle 1 lies in no list, vertex 5 in no triangle.
    TAniMesh m;
    const TVec3f v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    const TTriIndices t[] = {{{0, 1, 2}}, {{1, 4, 3}}, {{1, 3, 2}}, {{2, 3, 0}}};
    m.SetMesh(meshOf(v, t));
    m.addTriList(0, 0);
    m.addTriList(2, 3);
    m.Frames.push_back({std::vector<TVec3f>(std::begin(v), std::end(v)), {}, {}, {}, {}, 0});
    // One value per vertex, equal to its index, so the result shows which vertices were kept.
    m.arrays.FogCoords = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(m.CompactVertices(), 2);  // vertex 4 went with triangle 1, vertex 5 was unused
    ASSERT_EQ(m.GetMesh()->GetTriNum(), 3);
    EXPECT_EQ(m.TriLists[1].First, 1);  // the list follows its triangles
    EXPECT_EQ(m.TriLists[1].Last, 2);
    EXPECT_EQ(m.Frames[0].Verts.size(), 4u);
    EXPECT_EQ(m.arrays.FogCoords, (std::vector<float>{0, 1, 2, 3}));
    // The corners (2, 2) and (3, 3) are gone, so the bounds must have been computed anew.
    expectVec(m.Max, 1, 1, 0);
}

TEST(AniMeshCompaction, CompactVertComponentsComparesEveryFrame) {
    // Vertices 1 and 3 coincide in frame 0; in frame 1 only if `same`.
    for (const bool same : {true, false}) {
        TAniMesh m;
        const TVec3f v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        const TTriIndices t[] = {{{0, 1, 2}}, {{0, 3, 2}}};
        m.SetMesh(meshOf(v, t));
        m.Frames.push_back({std::vector<TVec3f>(std::begin(v), std::end(v)), {}, {}, {}, {}, 0});
        m.Frames.push_back(m.Frames[0]);
        if (!same) m.Frames[1].Verts[3].y = 1;
        // Merging vertex 3 into vertex 1 is right only if they agree in each frame. With y = 1 in
        // frame 1 a merge would pull that corner down, so both stay and the count is 0.
        EXPECT_EQ(m.CompactVertComponents(), same ? 1 : 0);
        EXPECT_EQ(m.Frames[1].Verts.size(), same ? 3u : 4u);
    }
}

// ---- skinning ---------------------------------------------------------------------------------

TEST(Skinning, TheArmBendsAtTheElbowAndVerticesWithoutJointStay) {
    // Four segments put columns at x = 0, 0.5, 1, 1.5 and 2. Vertex 2k is the lower corner of
    // column k and 2k + 1 the upper one.
    const auto m = arm(4);
    m->SkinVerts.Joints[0] = -1;  // the shoulder's lower corner hangs on nothing
    // This is set after setup has converted the skin. Without a joint the position is used as it
    // stands, so the vertex must come out at exactly these coordinates.
    m->SkinVerts.Positions[0] = {-5, 0, 0};
    m->Animate(0, 5);
    // The span is taken once and read again after the second step, which relies on Animate writing
    // the vertices in place.
    const std::span<const TVec3f> v = m->GetMesh()->vertices();
    expectVec(v[0], -5, 0, 0);
    expectVec(v[2], 0.5f, -0.1f, 0);  // on the shoulder, which does not move
    m->Animate(0, 5);
    // x = 1, 1.5 and 2 on the elbow, turned 90 degrees about z around (1, 0, 0).
    expectVec(v[4], 1.1f, 0, 0);
    expectVec(v[6], 1.1f, 0.5f, 0);
    expectVec(v[9], 0.9f, 1, 0);
    expectVec(m->arrays.Normals[9], 0, 0, 1);
    // The lowest x comes from the vertex without a joint, the lowest y from the upper arm: the
    // bounds cover the skinned positions, whatever moves them.
    expectVec(m->Min, -5, -0.1f, 0);
    expectVec(m->Max, 1.1f, 1, 0);
}

TEST(Skinning, VerticesFollowTheirJointsWhenSetupReordersThem) {
    const auto ordered = arm(4);
    const auto reordered = arm(4, true);
    // Setup puts the parent first, so the joint numbers in the skin must change along with the
    // joints. Otherwise the upper arm would hang on the elbow.
    EXPECT_EQ(reordered->skeleton().Joints[0].Name, "shoulder");
    ordered->Animate(0, 10);
    reordered->Animate(0, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        const TVec3f a = ordered->GetMesh()->vertices()[i];
        expectVec(reordered->GetMesh()->vertices()[i], a.x, a.y, a.z);
    }
}

TEST(Skinning, SetupConvertsIntoJointFramesButALoadedFileIsNotConvertedAgain) {
    const auto m = arm(2);
    expectVec(m->SkinVerts.Positions[4], 1, -0.1f, 0);  // x = 2, relative to the elbow
    std::string error;
    TSkinMesh loaded;
    ASSERT_TRUE(loaded.LoadFromObjectFile(recordOf(*m), "arm.obj", error)) << error;
    // A second conversion would subtract the elbow's x again and give 0 instead of 1.
    expectVec(loaded.SkinVerts.Positions[4], 1, -0.1f, 0);
    EXPECT_EQ(recordOf(loaded), recordOf(*m));
    TSkinMesh copy;
    m->CopySMData(&copy);
    // Two segments make three columns of two vertices, and the copy takes a skin entry for each.
    EXPECT_EQ(copy.SkinVerts.size(), 6u);
}

// ---- object-file records ----------------------------------------------------------------------

TEST(AnimatedMeshRecords, WriteLoadWriteGivesTheSameBytes) {
    const auto m = slidingTriangle(true);
    // Three floats per vertex, so the optional colours take part in the round trip too.
    m->arrays.Colors = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::string bytes = recordOf(*m);
    TAniMesh loaded;
    std::string error;
    ASSERT_TRUE(loaded.LoadFromObjectFile(bytes, "triangle.obj", error)) << error;
    EXPECT_EQ(recordOf(loaded), bytes);
    EXPECT_EQ(loaded.FrameCount(), 3);
    EXPECT_TRUE(loaded.FrameAnims[0].Loop);
    EXPECT_EQ(loaded.FrameAnims[0].Length, 10);
    // The loaded mesh animates without a call to SetupAnimations here, so loading has to leave it
    // ready.
    loaded.Animate(0, 5);
    EXPECT_EQ(firstX(loaded), 5.0f);
}

TEST(AnimatedMeshRecords, RefuseEveryTruncation) {
    // Without a skeleton and written without the header's joint entry, so that a cut record
    // fails in the record itself; the empty joint section (8 bytes) at the end is not read.
    TAniMesh ani;
    ani.Frames = slidingTriangle()->Frames;
    ani.SetMesh(slidingTriangle()->GetMesh()->Clone(nullptr));
    TSkinMesh skin;
    skin.SetMesh(arm(2)->GetMesh()->Clone(nullptr));
    for (int i = 0; i < 6; ++i)
        skin.SkinVerts.add({}, {}, -1);
    for (TTriMesh* mesh : {static_cast<TTriMesh*>(&ani), static_cast<TTriMesh*>(&skin)}) {
        core::ByteWriter out;
        mesh->WriteToStream(out, false);
        const std::string bytes = out.take();
        // Starts at 64, where the record follows the header, and stops short of the last 8 bytes,
        // which a load does not need.
        for (std::size_t length = 64; length + 8 < bytes.size(); ++length) {
            TAniMesh a;
            TSkinMesh s;
            // Each length gets a fresh mesh of the matching kind, so nothing from an earlier
            // attempt can hide a failure.
            TTriMesh& target = mesh == &ani ? static_cast<TTriMesh&>(a) : s;
            std::string error;
            EXPECT_FALSE(target.LoadFromObjectFile(std::string_view(bytes).substr(0, length), "cut", error)) << length;
            // A refused file must not leave a partly filled mesh behind.
            EXPECT_EQ(target.GetMesh(), nullptr);
        }
    }
}

TEST(AnimatedMeshRecords, RefuseKeysAndSkinJointsThatNameNothing) {
    // The ani record: VertNum at 64, TriNum 68, the triangle 72, TriListNum 84, the list 88,
    // FrameCount 96, the normals flag 100, positions 104, normals 212, boxes and centres 320,
    // radii 428, KeyCount 440, the keys (Frame, Time) 444.
    std::string badKey = recordOf(*slidingTriangle());
    const std::int32_t frame = 3;
    // A key is two 4-byte numbers, so 8 bytes further on is the Frame of the second key. Three
    // frames exist, which makes 3 the first invalid number.
    std::memcpy(badKey.data() + 444 + 8, &frame, 4);
    // The skin record: VertNum 64, TriNum 68 (four triangles), TriListNum 120, the list 124,
    // the skin records 132 (the joint 24 bytes into each).
    std::string badJoint = recordOf(*arm(2));
    // The arm has joints 0 and 1, so 2 is the first number that names none.
    const std::int32_t joint = 2;
    std::memcpy(badJoint.data() + 132 + 24, &joint, 4);
    TAniMesh a;
    TSkinMesh s;
    std::string error;
    EXPECT_FALSE(a.LoadFromObjectFile(badKey, "key.obj", error));
    // The message must give the offending number, so a failure for some other reason would not
    // pass.
    EXPECT_NE(error.find("frame 3"), std::string::npos) << error;
    EXPECT_FALSE(s.LoadFromObjectFile(badJoint, "joint.obj", error));
    EXPECT_NE(error.find("joint 2"), std::string::npos) << error;
}

}  // namespace
}  // namespace kx::mesh
