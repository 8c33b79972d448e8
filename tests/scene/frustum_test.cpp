#include "scene/frustum.h"

#include <gtest/gtest.h>

namespace kx::scene {
namespace {

// With identity matrices the view volume is the cube -1..1 on every axis.
FrustumPlanes unitCube() {
    const math::TMat4f identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return frustumFromMatrices(identity, identity);
}

TEST(Frustum, PlanesInOrderAndTheirTests) {
    const FrustumPlanes planes = unitCube();
    EXPECT_FLOAT_EQ(planes[0].x, -1);  // right: x < 1
    EXPECT_FLOAT_EQ(planes[0].w, 1);
    EXPECT_FLOAT_EQ(planes[5].z, 1);  // near: z > -1
    EXPECT_TRUE(pointInFrustum(planes, {0.9f, 0, 0}));
    EXPECT_FALSE(pointInFrustum(planes, {1, 0, 0}));  // on a plane is outside
    EXPECT_TRUE(boxInFrustum(planes, {0.5f, -0.1f, -0.1f}, {1.5f, 0.1f, 0.1f}));  // straddles
    EXPECT_FALSE(boxInFrustum(planes, {1.5f, -0.1f, -0.1f}, {2, 0.1f, 0.1f}));
    EXPECT_TRUE(sphereInFrustum(planes, {1.5f, 0, 0}, 0.6f));
    EXPECT_FALSE(sphereInFrustum(planes, {1.5f, 0, 0}, 0.5f));  // touching from outside
}

TEST(Frustum, NormalizePlaneIgnoresIndexesBeyondTheSix) {
    FrustumPlanes planes{};
    planes[2] = {0, 3, 4, 10};
    normalizePlane(planes, 2);
    EXPECT_FLOAT_EQ(planes[2].y, 0.6f);
    EXPECT_FLOAT_EQ(planes[2].w, 2);
    normalizePlane(planes, 6);
}

}  // namespace
}  // namespace kx::scene
