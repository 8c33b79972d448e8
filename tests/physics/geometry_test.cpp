// The geometry the installed ODE lacks or keeps differently: the cone's hull and exact depth, the
// terrains over ODE's height field, triangle meshes over their own copies, masses from meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <ode/ode.h>

#include "mesh/mesh.h"
#include "physics/body.h"
#include "physics/geom_cone.h"
#include "physics/geom_kinds.h"
#include "physics/geom_terrain.h"
#include "physics/geom_trimesh.h"
#include "physics/initialize.h"
#include "physics/joint_kinds.h"
#include "physics/mass.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/space.h"
#include "physics/stepping.h"
#include "physics/terrain_from_surface.h"
#include "physics/world.h"

namespace kx::physics {
namespace {

class GeometryTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body, so no test runs without a world and a space.
    void SetUp() override { ASSERT_TRUE(PhysicInitialize()); }
    TPhysWorld& world() { return *physicsState().world.get(); }
};

// Where a ray from `from` along `direction` first meets the geom, if it does.
std::optional<TVec3f> probe(dGeomID geom, const TVec3f& from, const TVec3f& direction) {
    // The ray belongs to no space and reaches 1000 units, well beyond the heights of 50 and 80 the
    // tests start from.
    const dGeomID ray = dCreateRay(nullptr, 1000);
    dGeomRaySet(ray, from.x, from.y, from.z, direction.x, direction.y, direction.z);
    // Without this the single contact asked for could be some other crossing than the nearest.
    dGeomRaySetClosestHit(ray, 1);
    dContactGeom contact;
    const int count = dCollide(ray, geom, 1, &contact, sizeof contact);
    // Destroyed before the early return, so a miss does not leak the ray.
    dGeomDestroy(ray);
    if (count == 0) return std::nullopt;
    return toVec3f(contact.pos);
}

// The largest depth among at most eight contacts. Geoms that do not touch give 0, the same as
// geoms that just touch.
float deepest(dGeomID a, dGeomID b) {
    dContactGeom contacts[8];
    const int count = dCollide(a, b, 8, contacts, sizeof(dContactGeom));
    float depth = 0;
    for (int i = 0; i < count; ++i)
        depth = std::max(depth, static_cast<float>(contacts[i].depth));
    return depth;
}

// ---- cone -------------------------------------------------------------------------------

TEST_F(GeometryTest, TheConeDepthIsExact) {
    // Radius 1, length 2: base at z = -1, apex at z = 1.
    const struct {
        // Inside, the depth is the distance to the nearest face: at the centre the side is 0.5
        // away horizontally, which is 0.5 * 2 / sqrt(5) = 1 / sqrt(5) along its normal, less than
        // the 1 to the base. Outside it is negative and may be measured to the base, the apex or
        // the rim; {2, 0, -1} is 1 from the rim.
        TVec3f point;
        float depth;
    } cases[] = {
        {{0, 0, 0}, 1 / std::sqrt(5.0f)},
        {{0, 0, 1}, 0},
        {{0.3f, 0.4f, 0}, 0},
        {{0.5f, 0, -1}, 0},
        {{0, 0, -0.9f}, 0.1f},
        {{0, 0, -1.5f}, -0.5f},
        {{0, 0, 2}, -1},
        {{2, 0, -1}, -1},
        {{0, -3, -1}, -2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(conePointDepth(1, 2, c.point), c.depth, 1e-6)
            << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST_F(GeometryTest, TheConeCollidesAsItsHull) {
    TPhysGeomCone cone(nullptr, 1, 2);
    EXPECT_EQ(cone.GetClass(), geom_class::kCone);
    // The position is the middle of the axis, so the base is at 0.9 - 1 = -0.1 and the apex at
    // 1.9.
    cone.SetPosition({0, 0, 0.9f});  // the base 0.1 under the floor
    const dGeomID floor = dCreatePlane(nullptr, 0, 0, 1, 0);
    EXPECT_NEAR(deepest(cone.id(), floor), 0.1f, 1e-5);
    const dGeomID ball = dCreateSphere(nullptr, 0.5);
    dGeomSetPosition(ball, 0, 0, 2.3);  // 0.1 into the apex at z = 1.9
    EXPECT_NEAR(deepest(cone.id(), ball), 0.1f, 1e-5);
    // In the cone's frame this is z = 0.9, where the radius is 0.05; times 2 / sqrt(5) that gives
    // 0.1 / sqrt(5).
    EXPECT_NEAR(cone.PointDepth({0, 0, 1.8f}), 0.1f / std::sqrt(5.0f), 1e-5);  // 0.1 under the apex

    // The cone changes shape in place and keeps its position, so the base drops to 0.9 - 2 = -1.1.
    cone.SetParams(2, 4);
    float radius = 0, length = 0;
    cone.GetParams(radius, length);
    EXPECT_EQ(radius, 2);
    EXPECT_EQ(length, 4);
    EXPECT_NEAR(deepest(cone.id(), floor), 1.1f, 1e-5);  // the base now at z = -1.1
    EXPECT_THROW(cone.SetParams(0, 1), PhysicsError);
    // Geoms made directly through ODE have no wrapper to free them.
    dGeomDestroy(ball);
    dGeomDestroy(floor);
}

// ---- terrain ----------------------------------------------------------------------------

// 5 x 5 heights, not symmetric in any direction.
std::vector<float> heights5() {
    // Row j holds five samples along x, so sample (i, j) is at 5 * j + i. For i = 2, j = 1 the
    // height is 1 + 0.25 + 0.1 = 1.35. The uneven last term makes a swapped or mirrored axis show.
    std::vector<float> h(25);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            h[5 * j + i] = static_cast<float>(0.5 * i + 0.25 * j * j + ((i * 7 + j * 3) % 4) * 0.1);
    return h;
}

TEST_F(GeometryTest, AYTerrainHasItsSamplesAboveTheGridFromItsOrigin) {
    std::vector<float> h = heights5();
    // Length 4 with 5 samples a side puts the samples 1 apart, so sample i lies at x = i. The two
    // flags are finite and placeable.
    TPhysGeomTerrainY terrain(nullptr, h, 4, 5, true, false);
    h.assign(25, 100);  // the terrain has its own copy
    const std::vector<float> expected = heights5();
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            // Just inside the sample, where the finite field still is.
            const float x = std::min(static_cast<float>(i), 3.999f),
                        z = std::min(static_cast<float>(j), 3.999f);
            // The depth is measured straight along the up axis, so at y = 0 it equals the height.
            // Standing 0.001 inside the far edge shifts that height by far less than the
            // tolerance.
            EXPECT_NEAR(terrain.PointDepth({x, 0, z}), expected[5 * j + i], 0.01f) << i << ", " << j;
        }
    // Points within cells, where the height depends on how a cell is split into triangles; the ray
    // and PointDepth have to agree on the split.
    for (const TVec3f at : {TVec3f{0.3f, 0, 0.6f}, TVec3f{2.7f, 0, 1.2f}, TVec3f{3.5f, 0, 3.1f}}) {
        const std::optional<TVec3f> hit = probe(terrain.id(), {at.x, 50, at.z}, {0, -1, 0});
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->y, terrain.PointDepth(at), 1e-4) << at.x << ", " << at.z;
    }
    EXPECT_FALSE(probe(terrain.id(), {4.5f, 50, 1}, {0, -1, 0}).has_value())
        << "finite: nothing past the edge";
    // Off a finite terrain there is no height to measure from, and the depth is infinite.
    EXPECT_TRUE(std::isinf(terrain.PointDepth({4.5f, 0, 1})));
    EXPECT_EQ(terrain.GetClass(), geom_class::kTerrainY);
    EXPECT_THROW(terrain.SetPosition({1, 0, 0}), PhysicsError) << "not placeable";
}

TEST_F(GeometryTest, AZTerrainRaisesItsHeightsAlongZWhereverItIsPlaced) {
    const std::vector<float> h = heights5();
    TPhysGeomTerrainZ terrain(nullptr, h, 4, 5, true, true);
    terrain.SetPosition({10, 20, 30});
    EXPECT_EQ(terrain.GetPosition().y, 20);
    EXPECT_EQ(terrain.GetClass(), geom_class::kTerrainZ);
    // Grid row j now runs along y, and each expected height is raised by the 30 of the position.
    for (const auto& [i, j] : {std::pair{1, 3}, std::pair{2, 1}, std::pair{3, 2}}) {
        const std::optional<TVec3f> hit = probe(
            terrain.id(), {10.0f + static_cast<float>(i), 20.0f + static_cast<float>(j), 80}, {0, 0, -1});
        ASSERT_TRUE(hit.has_value()) << i << ", " << j;
        EXPECT_NEAR(hit->z, 30 + h[5 * j + i], 1e-4) << i << ", " << j;
    }
    // Turned a quarter about z, the terrain's +x runs along world +y.
    TMat4f quarter{};
    // The matrix is stored by columns: x goes to (0, 1, 0) and y to (-1, 0, 0), so a local point
    // (x, y) lands at (-y, x).
    quarter.m[1] = 1;
    quarter.m[4] = -1;
    quarter.m[10] = 1;
    quarter.m[15] = 1;
    terrain.SetRotation(quarter);
    EXPECT_EQ(terrain.GetPosition().x, 10) << "turning keeps the corner";
    // The world offset (-1, 3) is the local point (3, 1), hence sample 5 * 1 + 3.
    const std::optional<TVec3f> hit = probe(terrain.id(), {10 - 1, 20 + 3, 80}, {0, 0, -1});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->z, 30 + h[5 * 1 + 3], 1e-4);
    // The point is level with the terrain's corner at z = 30, so the depth is the bare height.
    EXPECT_NEAR(terrain.PointDepth({10 - 1, 20 + 3, 30}), h[5 * 1 + 3], 1e-4);
}

TEST_F(GeometryTest, AnInfiniteTerrainRepeatsWithItsLength) {
    const std::vector<float> h = heights5();
    TPhysGeomTerrainY terrain(nullptr, h, 4, 5, false, false);
    for (const TVec3f at : {TVec3f{0.3f, 0, 0.6f}, TVec3f{2.7f, 0, 1.2f}}) {
        // Two lengths forward in x and one back in z reach the same place of the repeated tile,
        // which also covers negative coordinates.
        EXPECT_NEAR(terrain.PointDepth({at.x + 8, 0, at.z - 4}), terrain.PointDepth(at), 1e-5);
        const std::optional<TVec3f> hit = probe(terrain.id(), {at.x + 8, 50, at.z - 4}, {0, -1, 0});
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->y, terrain.PointDepth(at), 1e-4);
    }
}

TEST_F(GeometryTest, ATerrainOnABodyHasTheBodysFrame) {
    const std::vector<float> h = heights5();
    TPhysBody body(&world());
    body.SetPosition({1, 2, 3});
    TPhysGeomTerrainY terrain(nullptr, h, 4, 5, true, true);
    terrain.SetBody(&body);
    // The body's position is the terrain's corner and not its middle, although ODE centres a
    // height field on its geom.
    const TVec3f corner = terrain.GetPosition();
    EXPECT_NEAR(corner.x, 1, 1e-6);
    EXPECT_NEAR(corner.z, 3, 1e-6);
    // Local (2, 1) is the sample of height 1.35, so the ray should stop at y = 2 + 1.35 = 3.35.
    const std::optional<TVec3f> hit = probe(terrain.id(), {1 + 2.0f, 50, 3 + 1.0f}, {0, -1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->y, 2 + h[5 * 1 + 2], 1e-4);
}

TEST_F(GeometryTest, TerrainHeightsAreCheckedAgainstNByN) {
    const std::vector<float> h = heights5();
    // Refused in turn: 24 heights where 5 x 5 are needed, one sample a side, which makes no cell,
    // and a length of 0.
    EXPECT_THROW(TPhysGeomTerrainY(nullptr, std::span(h).first(24), 4, 5, true, false), PhysicsError);
    EXPECT_THROW(TPhysGeomTerrainZ(nullptr, h, 4, 1, true, false), PhysicsError);
    EXPECT_THROW(TPhysGeomTerrainY(nullptr, h, 0, 5, true, false), PhysicsError);
}

// A surface of known heights that counts where it is asked.
class RecordedSurface : public HeightSource {
  public:
    RecordedSurface(float x, float z, float size) : x_(x), z_(z), size_(size) {}
    float originX() const override { return x_; }
    float originZ() const override { return z_; }
    float sizeX() const override { return size_; }
    float sizeZ() const override { return size_; }
    float heightAt(float x, float z) const override {
        // Noted in the order of the calls; the list is mutable because heightAt is const.
        asked.push_back({x, 0, z});
        return 0.5f * x + 0.1f * z * z;
    }
    mutable std::vector<TVec3f> asked;

  private:
    float x_, z_, size_;
};

TEST_F(GeometryTest, ATerrainFromASurfaceSamplesItsGrid) {
    RecordedSurface moved(2, -3, 8);
    // The function returns a plain pointer and the caller owns the terrain.
    std::unique_ptr<TPhysGeomTerrainY> terrain(PhysGeomTerrainByEvaluator2D(moved, 5, true));
    // Counted before the loop below, whose own heightAt calls add to the list.
    EXPECT_EQ(moved.asked.size(), 25u);
    EXPECT_EQ(terrain->GetSpace(), physicsState().space.get());
    EXPECT_EQ(terrain->GetPosition().x, 2);
    EXPECT_EQ(terrain->GetPosition().z, -3);
    // With size 8 and 5 samples the grid step is 2 from (2, -3), so the first two points are
    // samples and match closely. The third lies within a cell: the flat triangles give 0.7 for the
    // z part where the curve has 0.625, hence the wider tolerance.
    for (const TVec3f at : {TVec3f{4, 0, -1}, TVec3f{8, 0, 3}, TVec3f{2.5f, 0, -2.5f}})
        EXPECT_NEAR(terrain->PointDepth(at), moved.heightAt(at.x, at.z), at.x == 2.5f ? 0.2f : 1e-5) << at.x;

    RecordedSurface corners(0, 0, 10);
    terrain.reset(PhysGeomTerrainByEvaluator2D(corners, 2, true));
    // Two samples a side ask only for the corners, the last of them at the far end of both axes.
    ASSERT_EQ(corners.asked.size(), 4u);
    EXPECT_EQ(corners.asked[3].x, 10);
    EXPECT_EQ(corners.asked[3].z, 10);
    EXPECT_THROW(terrain->SetPosition({1, 0, 0}), PhysicsError) << "a grid at the origin is not placeable";
    EXPECT_THROW(PhysGeomTerrainByEvaluator2D(corners, 1, true), PhysicsError);
}

// ---- triangle meshes and masses ---------------------------------------------------------

// The unit cube centred at the origin, triangles facing out; `extra` more triangles.
std::unique_ptr<mesh::TMesh> unitCube(std::vector<math::TTriIndices> extra = {}) {
    // The bits of k choose the signs of x, y and z in turn, so vertex 5 is (0.5, -0.5, 0.5).
    std::vector<TVec3f> vertices;
    for (int k = 0; k < 8; ++k)
        vertices.push_back({k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f});
    std::vector<math::TTriIndices> triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                                {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    // Added after the twelve good triangles and included in the count, so the mesh is handed the
    // bad ones as well.
    triangles.insert(triangles.end(), extra.begin(), extra.end());
    TMat4f identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
    return std::make_unique<mesh::TMesh>(identity, 8, static_cast<std::int32_t>(triangles.size()), vertices,
                                         triangles);
}

// A triangle with a corner outside the vertices is left out, as the mesh itself leaves it out;
// a mesh without triangles is never collided.
TEST_F(GeometryTest, ATriangleMeshCollidesOverItsOwnCopy) {
    std::unique_ptr<mesh::TMesh> cube = unitCube({{0, 1, 99}});
    TPhysGeomTriMesh geom(nullptr, cube.get());
    // The source mesh is gone before the first collision, so a geom that still pointed into it
    // would fail here.
    cube.reset();
    const dGeomID ball = dCreateSphere(nullptr, 0.5);
    // The ball's lowest point is at 0.9 - 0.5 = 0.4, which is 0.1 below the cube's top.
    dGeomSetPosition(ball, 0, 0.9, 0);
    EXPECT_NEAR(deepest(ball, geom.id()), 0.1f, 1e-5);
    dGeomDestroy(ball);

    int events = 0;
    physicsState().contactCallback = [&](TPhysGeom*, TPhysGeom*, TPhysSurface&) { ++events; };
    TPhysGeomSphere inSpace(physicsState().space.get(), 0.5f);
    // A null mesh gives a geom without triangles. It sits at the origin with the sphere, so a pair
    // that was collided would raise the event.
    TPhysGeomTriMesh empty(physicsState().space.get(), nullptr);
    PhysicStep(0.01f, 0.01f);
    // The callback refers to a local variable and must be cleared before the test returns.
    physicsState().contactCallback = nullptr;
    EXPECT_EQ(events, 0);
}

TEST_F(GeometryTest, AMassFromAMeshIsComputedAndNotApplied) {
    TPhysBody body(&world());
    TPhysMass mass(&body);
    // The temporary cube lives until the end of this statement, long enough for the call. Its
    // volume is 1, so density 2 gives mass 2 and a moment of 2 * (1 + 1) / 12 = 2 / 6 about each
    // axis.
    mass.SetTriMesh(unitCube().get(), 2);
    EXPECT_NEAR(mass.record().mass, 2, 1e-9);
    EXPECT_NEAR(mass.record().I[0], 2.0 / 6, 1e-9);
    dMass applied;
    dBodyGetMass(body.id(), &applied);
    EXPECT_EQ(applied.mass, 1) << "the body keeps ODE's default mass";
}

TEST_F(GeometryTest, MassesReachTheBodyOnlyWhenUsableAndCentred) {
    TPhysBody body(&world());
    TPhysMass sphere(nullptr);
    sphere.SetSphereTotal(3, 1);
    // The body's own mass object passes its changes on to the body, unlike the separate one in the
    // test above.
    TPhysMass* own = body.GetMass();
    own->SetZero();  // not applied: the body keeps its mass
    dMass applied;
    dBodyGetMass(body.id(), &applied);
    EXPECT_EQ(applied.mass, 1);
    // Adding 3 to the zeroed record makes it usable again, and it is applied at once.
    own->Add(&sphere);
    dBodyGetMass(body.id(), &applied);
    EXPECT_NEAR(applied.mass, 3, 1e-9);
    // Mass 2 with its centre at x = 0.5. ODE wants a body's centre of mass at its origin, so the
    // body and the record differ from here on.
    own->SetParameters(2, 0.5f, 0, 0, 1, 1, 1, 0, 0, 0);
    dBodyGetMass(body.id(), &applied);
    EXPECT_EQ(applied.mass, 2);
    EXPECT_EQ(applied.c[0], 0) << "ODE keeps the centre at the body's origin";
    EXPECT_EQ(own->record().c[0], 0.5) << "the record keeps its own";
}

// ---- joints -----------------------------------------------------------------------------

TEST_F(GeometryTest, CorrectingAHinge2TakesTheJointAsItIsNow) {
    TPhysBody chassis(&world());
    TPhysBody wheel(&world());
    wheel.SetPosition({1, 0, 0});
    TPhysJointHinge2 joint(&world(), nullptr);
    // ODE keeps anchors and axes relative to the attached bodies, so the joint is attached, with
    // the wheel in place, before they are set.
    joint.Attach(&chassis, &wheel);
    joint.SetAnchor({1, 0, 0});
    joint.SetAxis1({0, 1, 0});
    joint.SetAxis2({0, 0, 1});
    wheel.SetPosition({1.1f, 0.05f, 0});  // drift
    // Shows that the drift has parted the two anchors; without it the checks after Correct could
    // pass with nothing done.
    EXPECT_GT(std::abs(joint.GetAnchor2().x - joint.GetAnchor().x), 0.05f);
    joint.Correct();
    EXPECT_NEAR(joint.GetAnchor2().x, joint.GetAnchor().x, 1e-6);
    EXPECT_NEAR(joint.GetAnchor2().y, joint.GetAnchor().y, 1e-6);
    EXPECT_NEAR(joint.GetAxis2().z, 1, 1e-6);
    // The corrected pose becomes the new zero of the steering angle.
    EXPECT_NEAR(joint.GetAngle1(), 0, 1e-6);
}

}  // namespace
}  // namespace kx::physics
