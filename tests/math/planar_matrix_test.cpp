#include "math/planar_matrix.h"

#include <gtest/gtest.h>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

TVec3f projected(const TVec3f& p, const TMat4f& m) {
    TVec4f h = {p.x, p.y, p.z, 1};
    Vector4fTransform(h, m);
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

TEST(PlanarMatrixTest, MirrorReflectsAtThePlaneThroughP) {
    const TMat4f atYOne = MatrixMirrorPlane({5, 1, -3}, {0, 1, 0});
    EXPECT_TRUE(near(VectorTransformation({2, 3, 4}, atYOne), {2, -1, 4}));
    EXPECT_TRUE(near(VectorTransformation({2, 1, 4}, atYOne), {2, 1, 4}));

    const TVec3f n = VectorNormalizeVec({1, 2, -2});
    const TMat4f slanted = MatrixMirrorPlane({1, 1, 1}, n);
    EXPECT_TRUE(near(MatrixMultiply(slanted, slanted), MatrixIdentity(), 1e-5f));
    EXPECT_NEAR(MatrixDeterminant(slanted), -1, 1e-5);
    // A point at distance 3 in front of the plane lands at distance 3 behind it.
    const TVec3f p = VectorCombine({1, 1, 1}, n, 1, 3);
    EXPECT_TRUE(near(VectorTransformation(p, slanted), VectorCombine({1, 1, 1}, n, 1, -3), 1e-5f));
}

TEST(PlanarMatrixTest, ShadowProjectsFromTheLightOntoThePlane) {
    const TVec4f ground = {0, 1, 0, 0};
    // A point light at height 10: the ray through (1, 5, 0) meets the ground at (2, 0, 0).
    const TMat4f fromPoint = MatrixShadowPlane(ground, {0, 10, 0, 1});
    EXPECT_TRUE(near(projected({1, 5, 0}, fromPoint), {2, 0, 0}, 1e-5f));
    EXPECT_TRUE(near(projected({-3, 2, 4}, fromPoint), {-3.75f, 0, 5}, 1e-5f));
    // A directional light (w = 0) shifts points along its direction.
    const TMat4f fromDirection = MatrixShadowPlane(ground, {1, 1, 0, 0});
    EXPECT_TRUE(near(projected({0, 2, 0}, fromDirection), {-2, 0, 0}, 1e-5f));
    // A plane that does not pass through the origin: y = 1.
    const TMat4f raised = MatrixShadowPlane({0, 1, 0, -1}, {0, 10, 0, 1});
    EXPECT_TRUE(near(projected({1, 5.5f, 0}, raised), {2, 1, 0}, 1e-5f));
}

}  // namespace
}  // namespace kx::math
