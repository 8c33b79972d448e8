/*
 * Checks vector arithmetic, normalization, angles, triangle normals and the ways to send a vector
 * through a matrix. The expected values are small enough to work out by hand. Normalization has a
 * fixed answer for vectors without a direction, +z, and the triangle normal shows the same
 * fallback. The transform tests share one matrix and one point and differ in whether the
 * translation takes part.
 */
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/rotation.h"
#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

TEST(VectorTest, AlgebraOnKnownValues) {
    const TVec3f a = {1, 2, 3}, b = {-4, 5, 0.5f};
    EXPECT_TRUE(near(VectorAdd(a, b), {-3, 7, 3.5f}));
    EXPECT_TRUE(near(VectorSub(a, b), {5, -3, 2.5f}));
    EXPECT_TRUE(near(VectorScale(a, -2), {-2, -4, -6}));
    // Computes 2a - b: (2 + 4, 4 - 5, 6 - 0.5) = (6, -1, 5.5).
    EXPECT_TRUE(near(VectorCombine(a, b, 2, -1), {6, -1, 5.5f}));
    EXPECT_TRUE(near(VectorCross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
    EXPECT_TRUE(near(VectorCross({0, 1, 0}, {1, 0, 0}), {0, 0, -1}));
    EXPECT_TRUE(near(VectorCross(a, b), {2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4}));
    EXPECT_FLOAT_EQ(VectorDot(a, b), 7.5f);
    EXPECT_FLOAT_EQ(VectorLength({2, 3, 6}), 7);
    EXPECT_FLOAT_EQ(VectorDist({1, 1, 1}, {3, 4, 7}), 7);
    TVec3f v = a;
    VectorNeg(v);
    EXPECT_TRUE(near(v, {-1, -2, -3}));
    VectorSet(v, 7, 8, 9);
    EXPECT_TRUE(near(v, {7, 8, 9}));
}

TEST(VectorTest, NormalizeReturnsTheOldLengthAndMapsDegenerateVectorsToZAxis) {
    struct Case {
        TVec3f in;
        float length;
        TVec3f out;
    };
    const Case cases[] = {{{0, 0, 0}, 0, {0, 0, 1}},
                          {{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
                          {{0, -2, 0}, 2, {0, -1, 0}},
                          {{1e-30f, 0, 0}, 0, {0, 0, 1}}};  // the square underflows to 0
    for (const Case& c : cases) {
        TVec3f v = c.in;
        EXPECT_FLOAT_EQ(VectorNormalize(v), c.length);
        EXPECT_TRUE(near(v, c.out));
        EXPECT_TRUE(near(VectorNormalizeVec(c.in), c.out));
    }
    // The NaN shows only in the returned length; the vector itself becomes +z. A caller that needs
    // to notice bad input has to look at the return value.
    TVec3f notANumber = {NAN, 1, 1};
    EXPECT_TRUE(std::isnan(VectorNormalize(notANumber)));
    EXPECT_TRUE(near(notANumber, {0, 0, 1}));
}

TEST(VectorTest, CosineSineAndAngle) {
    constexpr float pi = std::numbers::pi_v<float>;
    // The vectors have different lengths and enclose 45 degrees: 10 / (2 * sqrt(50)) = 0.7071, so
    // the lengths cancel out.
    EXPECT_FLOAT_EQ(VectorCos({2, 0, 0}, {5, 5, 0}), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(VectorSin({2, 0, 0}, {5, 5, 0}), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(VectorSin({1, 2, 3}, {2, 4, 6}), 0);
    // Unlike normalization, the cosine has no fallback: a zero vector means 0 / 0.
    EXPECT_TRUE(std::isnan(VectorCos({0, 0, 0}, {1, 0, 0})));
    EXPECT_FLOAT_EQ(VectorAngle({1, 0, 0}, {0, 3, 0}), pi / 2);
    EXPECT_FLOAT_EQ(VectorAngle({1, 0, 0}, {-1, 1, 0}), 3 * pi / 4);
    // Parallel vectors whose rounded cosine leaves [-1, 1] still give 0 and pi, not NaN.
    const TVec3f odd = {0.1f, 0.7f, 0.3f};
    EXPECT_NEAR(VectorAngle(odd, VectorScale(odd, 3)), 0, 1e-3);
    EXPECT_NEAR(VectorAngle(odd, VectorScale(odd, -3)), pi, 1e-3);
    EXPECT_FALSE(std::isnan(VectorAngle(odd, VectorScale(odd, -3))));
}

TEST(VectorTest, TriNormalFollowsCornerOrder) {
    // The edges from the first corner are (2, 0, 0) and (0, 2, 0); their cross product (0, 0, 4)
    // is scaled to unit length. Swapping two corners flips the sign.
    EXPECT_TRUE(near(TriNormal({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), {0, 0, 1}));
    EXPECT_TRUE(near(TriNormal({0, 0, 0}, {0, 2, 0}, {2, 0, 0}), {0, 0, -1}));
    EXPECT_TRUE(near(TriNormal({1, 1, 1}, {2, 2, 2}, {3, 3, 3}), {0, 0, 1}));  // degenerate
}

class VectorTransformTest : public ::testing::Test {
  protected:
    // A quarter turn about Z, then a move by (10, 20, 30).
    TMat4f m = MatrixMultiply(MatrixRotationZ(90), MatrixTranslation(10, 20, 30));
    TVec3f p = {1, 2, 3};
};

TEST_F(VectorTransformTest, PointsTakeTheTranslationAndDirectionsDoNot) {
    const TVec3f expected = {10 - 2, 20 + 1, 30 + 3};
    EXPECT_TRUE(near(VectorTransformation(p, m), expected, 1e-5f));
    TVec3f v = p;
    VectorTransform(v, m);
    EXPECT_TRUE(near(v, expected, 1e-5f));
    TVec3f dst{};
    VectorTransformTo(p, dst, m);
    EXPECT_TRUE(near(dst, expected, 1e-5f));
    VectorTransformTo3(p, dst, m);
    EXPECT_TRUE(near(dst, {-2, 1, 3}, 1e-5f));
}

TEST_F(VectorTransformTest, WritingIntoTheSourceGivesTheSameResult) {
    TVec3f v = p, separate{};
    VectorTransformTo(p, separate, m);
    // Source and destination are the same object. An x stored before the old x was read for y and
    // z would spoil them, so the result must equal the separate one exactly.
    VectorTransformTo(v, v, m);
    EXPECT_TRUE(near(v, separate, 0));
    // The call above has overwritten v, so it is set back before the second variant.
    v = p;
    VectorTransformTo3(p, separate, m);
    VectorTransformTo3(v, v, m);
    EXPECT_TRUE(near(v, separate, 0));
}

TEST_F(VectorTransformTest, Vector4fUsesAllSixteenElements) {
    TVec4f point = {1, 2, 3, 1}, direction = {1, 2, 3, 0};
    Vector4fTransform(point, m);
    Vector4fTransform(direction, m);
    // The fourth component scales the translation: 1 gives the moved point, 0 only the turned
    // direction.
    EXPECT_TRUE(near(point, {8, 21, 33, 1}, 1e-5f));
    EXPECT_TRUE(near(direction, {-2, 1, 3, 0}, 1e-5f));
    TVec4f v = {1, 1, 1, 1};
    Vector4fTransform(v, Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    // With ones as input each result is a column sum, such as 1 + 5 + 9 + 13 = 28. The fourth
    // stays 40: nothing is divided by it.
    EXPECT_TRUE(near(v, {28, 32, 36, 40}));
}

TEST_F(VectorTransformTest, InverseTranslateAndRotateUndoTheTransform) {
    const TVec3f moved = VectorTransformation(p, m);
    // The matrix turns first and moves second, so undoing it starts with the move: (8, 21, 33)
    // goes to (-2, 1, 3) and then to (1, 2, 3).
    EXPECT_TRUE(near(VectorInverseRotate(VectorInverseTranslate(moved, m), m), p, 1e-5f));
}

}  // namespace
}  // namespace kx::math
