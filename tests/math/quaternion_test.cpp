/*
 * Checks quaternion arithmetic, the conversion to and from matrices, and interpolation. The
 * helpers unit, negated and aboutZ build the inputs, and the expected values come from known
 * rotations, hand-worked products or round trips. As q and -q describe the same rotation, the
 * round trips accept either sign, whereas the slerp tests also check which sign comes out.
 */
#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/construct.h"
#include "math/matrix.h"
#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

// The input must not be all zeros, since normalising that gives NaN.
TQuat4f unit(float x, float y, float z, float w) {
    TQuat4f q = {x, y, z, w};
    QuaternionNormalize(q);
    return q;
}

TQuat4f negated(const TQuat4f& q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

// About the Z axis by ANGLE degrees.
TQuat4f aboutZ(float angle) {
    // A quaternion holds half the angle, so degrees are multiplied by pi / 360. For 90 degrees
    // half is 0.785 and both z and w are 0.7071.
    const float half = angle * 3.14159265f / 360.0f;
    return {0, 0, std::sin(half), std::cos(half)};
}

TEST(QuaternionTest, ComponentOperations) {
    EXPECT_TRUE(near(QuaternionAdd({1, 2, 3, 4}, {10, 20, 30, 40}), {11, 22, 33, 44}));
    TQuat4f q = {1, -2, 3, 4};
    QuaternionConjugate(q);
    EXPECT_TRUE(near(q, {-1, 2, -3, 4}));
    QuaternionScale(q, -2);
    EXPECT_TRUE(near(q, {2, -4, 6, -8}));
    TQuat4f n = {0, 0, 3, 4};
    // The length is sqrt(9 + 16) = 5, giving 3/5 and 4/5.
    QuaternionNormalize(n);
    EXPECT_TRUE(near(n, {0, 0, 0.6f, 0.8f}));
    TQuat4f zero = {0, 0, 0, 0};
    // There is no special case for length zero: 0 / 0 yields NaN, and callers have to expect it.
    QuaternionNormalize(zero);
    EXPECT_TRUE(std::isnan(zero.w));
}

TEST(QuaternionTest, MultiplyIsTheHamiltonProduct) {
    const TQuat4f i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, k = {0, 0, 1, 0}, one = {0, 0, 0, 1};
    EXPECT_TRUE(near(QuaternionMultiply(i, j), k));
    EXPECT_TRUE(near(QuaternionMultiply(j, i), negated(k)));
    EXPECT_TRUE(near(QuaternionMultiply(j, k), i));
    EXPECT_TRUE(near(QuaternionMultiply(k, k), negated(one)));
    const TQuat4f q = {1, 2, 3, 4};
    EXPECT_TRUE(near(QuaternionMultiply(q, one), q));
    TQuat4f conjugate = q;
    QuaternionConjugate(conjugate);
    // A quaternion times its conjugate leaves the squared length in w: 1 + 4 + 9 + 16 = 30.
    EXPECT_TRUE(near(QuaternionMultiply(q, conjugate), {0, 0, 0, 30}));
}

TEST(QuaternionTest, MatrixOfAProductIsTheProductOfTheMatrices) {
    const TQuat4f a = unit(0.3f, -0.5f, 0.2f, 0.8f), b = unit(-0.7f, 0.1f, 0.4f, 0.3f);
    // Both products take their factors in the same order; as rotations do not commute in general,
    // swapping one side would break the match.
    EXPECT_TRUE(near(MatrixFromQuaternion(QuaternionMultiply(a, b)),
                     MatrixMultiply(MatrixFromQuaternion(a), MatrixFromQuaternion(b)), 1e-5f));
}

TEST(QuaternionTest, MatrixFromQuaternionIsARotation) {
    const TMat4f m = MatrixFromQuaternion(aboutZ(90));
    EXPECT_TRUE(near(m, Matrix(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 1e-6f));
    // Determinant 1 rules out both a reflection and a change of size.
    EXPECT_NEAR(MatrixDeterminant(MatrixFromQuaternion(unit(1, 2, 3, 4))), 1, 1e-5);

    TMat4f partial = Matrix(9, 9, 9, 2, 9, 9, 9, 3, 9, 9, 9, 4, 5, 6, 7, 8);
    // Just the nine rotation elements are replaced. The 2, 3, 4 at the row ends and the last row 5
    // to 8 must survive.
    MatrixSetRotationQuaternion(partial, aboutZ(90));
    EXPECT_TRUE(near(partial, Matrix(0, -1, 0, 2, 1, 0, 0, 3, 0, 0, 1, 4, 5, 6, 7, 8), 1e-6f));
}

TEST(QuaternionTest, FromMatrixInvertsToMatrixThroughEveryBranch) {
    // The sum of the three rotation diagonal elements is 4w^2 - 1. It is -1 for a half turn, where
    // w is 0 and cannot serve as a divisor, so the largest diagonal element has to lead instead.
    const TQuat4f cases[] = {
        unit(0.1f, 0.2f, 0.3f, 0.9f),  // trace positive
        {1, 0, 0, 0},                  // half turns: X, Y and Z largest on the diagonal
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        unit(0.9f, 0.3f, -0.2f, 0.01f),  // near half turns about mixed axes
        unit(0.6f, 0.8f, 0.1f, -0.02f),
        unit(-0.1f, 0.3f, 0.95f, 0.0f),
        unit(0.5f, 0.5f, 0.5f, -0.5f),  // negative w comes back as -q
    };
    for (const TQuat4f& q : cases) {
        const TQuat4f back = QuaternionFromMatrix(MatrixFromQuaternion(q));
        EXPECT_TRUE(near(back, q, 1e-5f) || near(back, negated(q), 1e-5f))
            << q.x << " " << q.y << " " << q.z << " " << q.w << " came back as " << back.x << " " << back.y
            << " " << back.z << " " << back.w;
    }
}

TEST(QuaternionTest, FromMatrixStaysAccurateNearHalfTurns) {
    // Here the diagonal sums to about -1, and rounding leaves it a little above or below.
    for (int k = 0; k < 200; ++k) {
        // a makes about one full turn and b reaches 2.3 radians, which spreads the axes widely; w
        // steps through 0 to 0.004 to stay next to a half turn.
        const float a = static_cast<float>(k) * 0.0314159f, b = static_cast<float>(k) * 0.0117f;
        const TQuat4f q = unit(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b),
                               static_cast<float>(k % 5) * 0.001f);
        const TQuat4f back = QuaternionFromMatrix(MatrixFromQuaternion(q));
        EXPECT_TRUE(near(back, q, 1e-5f) || near(back, negated(q), 1e-5f))
            << q.x << " " << q.y << " " << q.z << " " << q.w << " came back as " << back.x << " " << back.y
            << " " << back.z << " " << back.w;
    }
}

TEST(QuaternionSlerpTest, EndPoints) {
    const TQuat4f a = unit(0.1f, 0.2f, 0.3f, 0.9f), b = unit(-0.5f, 0.4f, 0.1f, 0.3f);
    EXPECT_TRUE(near(QuaternionSlerp(a, b, 0), a));
    EXPECT_TRUE(near(QuaternionSlerp(a, b, 1), b));
    // A . (-B) < 0: the shorter way ends at B.
    EXPECT_TRUE(near(QuaternionSlerp(a, negated(b), 1), b));
    // It is the second quaternion whose sign gives way: the path still starts at A itself, not at
    // -A.
    EXPECT_TRUE(near(QuaternionSlerp(a, negated(b), 0), a));
}

TEST(QuaternionSlerpTest, InterpolatesTheAngle) {
    const TQuat4f halfway = QuaternionSlerp(aboutZ(0), aboutZ(90), 0.5f);
    EXPECT_TRUE(near(halfway, aboutZ(45), 1e-6f));
    // A quarter of 120 degrees is 30. A linear blend would give z = 0.217 and w = 0.875, a turn of
    // about 27.8 degrees, so this shows real angular interpolation.
    EXPECT_TRUE(near(QuaternionSlerp(aboutZ(0), aboutZ(120), 0.25f), aboutZ(30), 1e-6f));
    // Despite the negated end the path takes the shorter way, with its middle at (10 + 130) / 2 =
    // 70.
    EXPECT_TRUE(near(QuaternionSlerp(aboutZ(10), negated(aboutZ(130)), 0.5f), aboutZ(70), 1e-6f));
}

TEST(QuaternionSlerpTest, CloseQuaternionsBlendLinearly) {
    // 1 - cos(30 / 2 degrees) = 0.034: within the linear range, so the result is not normalised.
    const TQuat4f a = aboutZ(0), b = aboutZ(30);
    const TQuat4f blend = QuaternionSlerp(a, b, 0.5f);
    EXPECT_TRUE(near(blend, {0, 0, b.z / 2, (1 + b.w) / 2}, 1e-7f));
    // The chord's middle lies inside the unit circle, at length cos(7.5 degrees) = 0.991.
    // Normalising the blend would push this to 1 and fail the test.
    EXPECT_LT(std::sqrt(blend.z * blend.z + blend.w * blend.w), 0.999f);
    const TQuat4f flipped = QuaternionSlerp(a, negated(b), 0.5f);
    EXPECT_TRUE(near(flipped, blend, 1e-7f));
    // Identical quaternions and opposite ones give A itself.
    EXPECT_TRUE(near(QuaternionSlerp(a, negated(a), 0.3f), a));
}

}  // namespace
}  // namespace kx::math
