#include "scene/solid_profile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/primitive_topology.h"

namespace kx::scene {
namespace {

TEST(SolidProfileTest, SignedPower) {
    EXPECT_EQ(SignedPower(2, 0.000009f), 0);
    EXPECT_EQ(SignedPower(2, -0.5f), -0.25f);
    EXPECT_EQ(SignedPower(0, -0.3f), -1);
    EXPECT_EQ(SignedPower(0, 0.3f), 1);
}

TEST(SolidProfileTest, ProfileOfAHalfCircle) {
    const auto points = ProfilePoints(4, 2, 0, 180, 1);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].x, 0);  // the pole at (0, 0, rad)
    EXPECT_EQ(points[0].y, 2);
    EXPECT_NEAR(points[2].x, 2, 1e-6);
    EXPECT_EQ(points[2].y, 0);  // cos 90 is below 0.00001
    EXPECT_EQ(points[4].x, 0);  // sin 180 is not 0 in float, SignedPower makes it so
    EXPECT_EQ(points[4].y, -2);
}

// The sphere of the standard parameters: 5 bands, 10 longitude steps.
TEST(SolidProfileTest, RevolvedBandsRunFromTheEndOfTheSweep) {
    const auto rings = ProfilePoints(5, 1, 0, 180, 1);
    TPolyLists lists;
    RevolveProfile(lists, rings, 10, 5, {});
    ASSERT_EQ(lists.polyCount(), 5);
    for (const Polygon& band : lists.Polys) {
        EXPECT_EQ(band.Mode, kQuadStrip);
        EXPECT_EQ(band.vertexCount(), 22);
    }
    const Polygon& first = lists.Polys[0];
    // Vertex pair 0 is longitude step k = 10 (360 degrees, on +Y), pair 10 step 0.
    EXPECT_EQ(first.Vertices[0].Position.z, 1);
    EXPECT_EQ(first.Vertices[0].TexCoord.t, 1);
    EXPECT_NEAR(first.Vertices[1].Position.y, std::sin(36 * M_PI / 180), 1e-6);
    EXPECT_NEAR(first.Vertices[1].Position.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(first.Vertices[1].TexCoord.s, 0.2f);
    // Longitude 90 (k = 2.5 steps) does not fall on a step; step 8 is 288 degrees: x < 0.
    EXPECT_LT(first.Vertices[5].Position.x, 0);
    const PolyVertex& south = lists.Polys[4].Vertices[1];
    EXPECT_EQ(south.Position.x, 0);
    EXPECT_EQ(south.Position.y, 0);
    EXPECT_EQ(south.Position.z, -1);
    EXPECT_EQ(south.Normal.z, -1);  // the position normalised
}

TEST(SolidProfileTest, CloseStripsAndCaps) {
    const auto rings = ProfilePoints(2, 1, 45, 135, 1);
    TPolyLists lists;
    RevolveProfile(lists, rings, 4, 2, {0, 90, 1, true, true, true});
    ASSERT_EQ(lists.polyCount(), 2 + 2 + 2);
    const Polygon& endCut = lists.Polys[2];
    ASSERT_EQ(endCut.Mode, kQuadStrip);
    ASSERT_EQ(endCut.vertexCount(), 6);
    // At the end of the sweep (90 degrees, +X): ring vertex then its axis point.
    EXPECT_NEAR(endCut.Vertices[0].Position.x, std::sin(M_PI / 4), 1e-6);
    EXPECT_EQ(endCut.Vertices[1].Position.x, 0);
    EXPECT_EQ(endCut.Vertices[1].Position.z, endCut.Vertices[0].Position.z);
    EXPECT_EQ(endCut.Vertices[1].TexCoord.t, 0.5f);
    // The body lies on the +Y side of the cut at +X, so the cut faces -Y (vertices 0, 3, 2).
    EXPECT_NEAR(endCut.Vertices[4].Normal.y, -1, 1e-6);
    const Polygon& startCut = lists.Polys[3];
    EXPECT_NEAR(startCut.Vertices[0].Position.z, rings[2].y, 1e-6);  // from ring n down
    const Polygon& bottom = lists.Polys[4];
    const Polygon& top = lists.Polys[5];
    EXPECT_EQ(bottom.Mode, kTriangleFan);
    EXPECT_EQ(bottom.vertexCount(), 6);
    EXPECT_EQ(bottom.Vertices[0].Position.z, rings[2].y);
    EXPECT_EQ(bottom.Vertices[3].Normal.z, -1);
    EXPECT_EQ(top.Vertices[0].Position.z, rings[0].y);
    EXPECT_EQ(top.Vertices[1].TexCoord.t, 1);  // from the end of the sweep
    EXPECT_EQ(top.Vertices[2].Normal.z, 1);
}

TEST(SolidProfileTest, TooFewStepsOrRingsGiveNothing) {
    const auto rings = ProfilePoints(3, 1, 0, 180, 1);
    TPolyLists lists;
    RevolveProfile(lists, rings, 0, 3, {});
    RevolveProfile(lists, rings, 4, 0, {});
    RevolveProfile(lists, std::span(rings).first(3), 4, 3, {});
    EXPECT_EQ(lists.polyCount(), 0);
}

}  // namespace
}  // namespace kx::scene
