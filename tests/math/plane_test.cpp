/*
 * Checks plane and triangle queries that work on one shared current triangle. PlanePrepare,
 * PlanePrepareTri and PlanePrepareNormal store into it, and the line, sphere and coordinate
 * queries read it, so a prepare call has to come before them. ClassifySphere stands apart and
 * takes its plane as arguments.
 */
#include "math/plane.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

// The unit right triangle in the z = 0 plane, facing +Z.
class FlatTriangleTest : public ::testing::Test {
  protected:
    // Runs before each test of the fixture, so a triangle left by another test has no influence.
    void SetUp() override { PlanePrepare({0, 0, 0}, {1, 0, 0}, {0, 1, 0}); }
};

TEST_F(FlatTriangleTest, PrepareStoresCornersNormalAndOffset) {
    const TCurrentTriangle& t = CurrentTriangle();
    EXPECT_TRUE(near(t.p2, {1, 0, 0}, 0));
    EXPECT_TRUE(near(t.n, {0, 0, 1}));
    EXPECT_EQ(t.d, 0);
    // The edges (0, 3, 0) and (4, 0, 0) have the cross product (0, 0, -12), which normalises to
    // (0, 0, -1). The offset solves n . p + d = 0: -2 + d = 0, so d = 2.
    PlanePrepare({0, 0, 2}, {0, 3, 2}, {4, 0, 2});
    EXPECT_TRUE(near(CurrentTriangle().n, {0, 0, -1}));
    EXPECT_FLOAT_EQ(CurrentTriangle().d, 2);
}

TEST_F(FlatTriangleTest, LineHitsOnlyWhenItCrossesInsideTheTriangle) {
    struct Case {
        TVec3f a, b;
        bool hits;
        TVec3f hit;
    };
    // In the second case z runs from -3 to 1 and reaches 0 after 3/4 of the way, at 0.75 * 0.5 =
    // 0.375. An end lying on the plane does not count as crossing.
    const Case cases[] = {
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true, {0.2f, 0.2f, 0}},
        {{0, 0, -3}, {0.5f, 0.5f, 1}, true, {0.375f, 0.375f, 0}},
        {{0, 0, 1}, {0, 0, -1}, true, {0, 0, 0}},          // through a corner
        {{2, 2, 1}, {2, 2, -1}, false, {}},                // outside
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.5f}, false, {}},  // both ends in front
        {{0.2f, 0.2f, 0}, {0.2f, 0.2f, -1}, false, {}},    // one end on the plane
    };
    for (const Case& c : cases) {
        // The 7s show that a miss leaves the output as it was.
        TVec3f hit = {7, 7, 7};
        EXPECT_EQ(PlaneIntersectLine(c.a, c.b, hit), c.hits);
        EXPECT_TRUE(near(hit, c.hits ? c.hit : TVec3f{7, 7, 7}, 1e-6f));
    }
}

TEST(PlaneSolveTest, SolvesForOneCoordinateInsideTheTriangle) {
    // The plane x + y + z = 1.
    PlanePrepare({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    float x = 9, y = 9, z = 9;
    // The two given coordinates fix the third: x = 1 - 0.2 - 0.3 = 0.5.
    EXPECT_TRUE(PlaneX(x, 0.2f, 0.3f));
    EXPECT_NEAR(x, 0.5f, 1e-6);
    EXPECT_TRUE(PlaneY(y, 0.2f, 0.3f));
    EXPECT_NEAR(y, 0.5f, 1e-6);
    EXPECT_TRUE(PlaneZ(z, 0.1f, 0.1f));
    EXPECT_NEAR(z, 0.8f, 1e-6);
    z = 9;
    EXPECT_FALSE(PlaneZ(z, 0.9f, 0.9f));  // z = -0.8 lies outside
    EXPECT_EQ(z, 9);
}

TEST_F(FlatTriangleTest, SolvingAlongThePlaneFails) {
    float x = 9, y = 9, z = 9;
    // The normal (0, 0, 1) has no x or y part, so the plane equation does not determine these
    // coordinates; solving would divide by zero.
    EXPECT_FALSE(PlaneX(x, 0.2f, 0.2f));
    EXPECT_FALSE(PlaneY(y, 0.2f, 0.2f));
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 9);
    EXPECT_TRUE(PlaneZ(z, 0.2f, 0.2f));
    EXPECT_EQ(z, 0);
}

TEST_F(FlatTriangleTest, PrepareNormalKeepsTheCornersAndTheNormalAsGiven) {
    // The normal is stored at its length of 2, and the offset follows from the point: d = -(2 * 1)
    // = -2.
    PlanePrepareNormal({0, 0, 2}, {5, 5, 1});
    const TCurrentTriangle& t = CurrentTriangle();
    EXPECT_TRUE(near(t.n, {0, 0, 2}, 0));
    EXPECT_EQ(t.d, -2);
    EXPECT_TRUE(near(t.p3, {0, 1, 0}, 0));
    // z = 1 solves the new plane, but (0.2, 0.2, 1) is above the old corners, not inside them.
    float z = 9;
    EXPECT_FALSE(PlaneZ(z, 0.2f, 0.2f));
}

TEST(ClassifySphereTest, SidesOfThePlane) {
    struct Case {
        float height, radius;
        std::int32_t expected;
    };
    // 2 means in front, 1 cut by the plane, 0 behind. Touching counts as not cut, and a sphere of
    // radius 0 on the plane counts as in front.
    const Case cases[] = {{0.5f, 1, 1}, {-0.5f, 1, 1}, {2, 1, 2}, {1, 1, 2},
                          {-1, 1, 0},   {-2, 1, 0},    {0, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySphere({3, 4, 1 + c.height}, {0, 0, 1}, {-7, 2, 1}, c.radius), c.expected)
            << c.height;
}

TEST_F(FlatTriangleTest, SphereMeetsTheTriangleThroughItsFaceOrAnEdge) {
    struct Case {
        TVec3f center;
        float radius;
        bool meets;
    };
    const Case cases[] = {
        {{0.2f, 0.2f, 0.5f}, 1, true},  // above the face
        {{0.2f, 0.2f, 2}, 1, false},    // too high
        {{0.2f, 0.2f, -1}, 1, false},   // touching only: the test is strict
        {{0.5f, -0.5f, 0}, 1, true},    // beside the edge P1-P2, overlapping it
        {{5, -5, 0}, 1, false},         // far away in the plane
        {{0.5f, -5, 0}, 1, false},      // beyond the edge P1-P2
    };
    // The fourth centre lies in the plane outside the triangle, 0.5 from the edge P1-P2, so a test
    // of the face alone would miss it.
    for (const Case& c : cases)
        EXPECT_EQ(PlaneIntersectSphere(c.center, c.radius), c.meets)
            << c.center.x << " " << c.center.y << " " << c.center.z;
}

TEST(PlanePrepareTriTest, UsesTheIndexedCornersAndRejectsIndicesOutsideTheArray) {
    const std::vector<TVec3f> vertices = {{9, 9, 9}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Indices 1, 3, 2 pick the corners of the flat triangle facing +Z; taken in array order 1, 2,
    // 3 they would face -Z.
    PlanePrepareTri(vertices, {{1, 3, 2}});
    EXPECT_TRUE(near(CurrentTriangle().p2, {1, 0, 0}, 0));
    EXPECT_TRUE(near(CurrentTriangle().n, {0, 0, 1}));

    for (TTriIndices bad :
         {TTriIndices{{1, 4, 2}}, TTriIndices{{-1, 2, 3}}, TTriIndices{{0, 1, INT32_MAX}}}) {
        // The indices must be checked before a corner is stored: {-1, 2, 3} would otherwise leave
        // (0, 1, 0) in p2. Index 4 is one past the end.
        EXPECT_THROW(PlanePrepareTri(vertices, bad), std::out_of_range);
        EXPECT_TRUE(near(CurrentTriangle().p2, {1, 0, 0}, 0)) << "the triangle stays as it was";
    }
    EXPECT_THROW(PlanePrepareTri({}, {{0, 0, 0}}), std::out_of_range);
}

}  // namespace
}  // namespace kx::math
