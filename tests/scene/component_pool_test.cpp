/*
 * Checks how a ComponentPool assigns indices: a value is rounded to a grid given by the
 * constructor's scale, reuses the index of an equal entry, or is appended. Unit vectors are
 * normalised before rounding. The last test edits entries directly through set, then checks that
 * lookup and keepEntries still agree with the stored contents.
 */
#include "scene/component_pool.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/types.h"

namespace kx::scene {
namespace {

using math::TVec3f;

TEST(ComponentPoolTest, QuantisedValuesShareAnEntry) {
    ComponentPool positions(3, 1000);
    EXPECT_EQ(positions.enterValue(TVec3f{0.0004f, 0, 0}), 0);
    EXPECT_EQ(positions.enterValue(TVec3f{0, 0, 0}), 0);  // both quantise to 0
    // Scale 1000 turns 0.0006 into 0.6, which rounds to 1, the same step as 0.001.
    EXPECT_EQ(positions.enterValue(TVec3f{0.0006f, 0, 0}), 1);
    EXPECT_EQ(positions.enterValue(TVec3f{0.001f, 0, 0}), 1);
    EXPECT_FLOAT_EQ(positions.get<TVec3f>(1).x, 0.001f);
    // The nearest integer of -0.4 is 0, so no entry holds -0.
    EXPECT_EQ(positions.enterValue(TVec3f{-0.0004f, -0.0f, 0}), 0);
    EXPECT_FALSE(std::signbit(positions.get<TVec3f>(0).y));
    EXPECT_EQ(positions.enterValue(TVec3f{-0.0006f, 0, 0}), 2);
    EXPECT_EQ(positions.size(), 3);

    ComponentPool texCoords(4, 10000);
    EXPECT_EQ(texCoords.enterValue(math::TTexCoord4f{0.00004f, 0, 0, 1}), 0);
    EXPECT_EQ(texCoords.enterValue(math::TTexCoord4f{0.00006f, 0, 0, 1}), 1);
}

TEST(ComponentPoolTest, UnitVectorsAreNormalisedFirst) {
    ComponentPool normals(3, 1000, ComponentPool::Kind::UnitVector);
    EXPECT_EQ(normals.enterValue(TVec3f{0, 2, 0}), 0);
    EXPECT_EQ(normals.enterValue(TVec3f{0, 1, 0}), 0);
    EXPECT_EQ(normals.enterValue(TVec3f{0, 0, 0}), 1);  // a zero vector becomes +Z
    EXPECT_EQ(normals.get<TVec3f>(1).z, 1);
    EXPECT_EQ(normals.enterValue(TVec3f{0, 0, 5}), 1);
}

// Edits in place may make equal entries; the first one is the match, as a scan from 0 finds it.
TEST(ComponentPoolTest, EditsInPlaceKeepTheFirstMatch) {
    ComponentPool pool(3, 1000);
    for (int i = 0; i < 300; ++i)
        pool.enterValue(TVec3f{static_cast<float>(i), 0, 0});
    const TVec3f seven{7, 0, 0};
    pool.set(250, &seven.x);
    pool.set(3, &seven.x);
    EXPECT_EQ(pool.enterValue(seven), 3);
    // set stores the value as given, while enterValue looks for the rounded 0.123 (123.45 becomes
    // 123), so entry 10 is no match.
    const TVec3f unquantised{0.12345f, 0, 0};
    pool.set(10, &unquantised.x);
    EXPECT_EQ(pool.enterValue(unquantised), 300);  // a new, quantised entry
    // Entry 10 was overwritten above, so nothing holds 10 any more and it is appended.
    EXPECT_EQ(pool.enterValue(TVec3f{10, 0, 0}), 301);
    pool.set(-1, &seven.x);
    pool.set(302, &seven.x);
    EXPECT_EQ(pool.size(), 302);

    std::vector<bool> keep(302, false);
    keep[3] = keep[299] = true;
    pool.keepEntries(keep);
    ASSERT_EQ(pool.size(), 2);
    EXPECT_EQ(pool.get<TVec3f>(1).x, 299);
    // Old entry 299 now sits at index 1, and lookup has to follow the renumbering.
    EXPECT_EQ(pool.enterValue(TVec3f{299, 0, 0}), 1);
}

}  // namespace
}  // namespace kx::scene
