/*
 * Checks determinants, inversion, products and the setters of 4x4 matrices. Most tests draw on two
 * samples, one affine and one projective, and compare the outcome with an identity, a separate
 * computation or elements worked out by hand. The expected values fix the layout: element 4 * row
 * + column, points as row vectors, translation in elements 12 to 14.
 */
#include "math/matrix.h"

#include <gtest/gtest.h>

#include "math/construct.h"
#include "math/rotation.h"
#include "math/vector.h"
#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

// A general affine transform: rotation, uneven scale and translation.
TMat4f affineSample() {
    // MatrixScale multiplies the rows already stored, so it has to follow the rotation; the
    // translation is not touched by it.
    TMat4f m = MatrixIdentity();
    MatrixSetRotation(m, 10, 20, 30);
    MatrixScale(m, 2, 3, 0.5f);
    MatrixSetTranslation(m, 4, -5, 6);
    return m;
}

// A perspective projection: not affine, so every element takes part.
TMat4f projectionSample() {
    return Matrix(1.5f, 0, 0, 0, 0, 2, 0, 0, 0.2f, 0.1f, -1.2f, -1, 0, 0, -2.2f, 0);
}

TEST(MatrixTest, DeterminantsOfKnownMatrices) {
    EXPECT_FLOAT_EQ(MatrixDet3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1);
    // Along the first row: 2 * (3*2 - 2*1) - 0 + 1 * (1*1 - 3*1) = 8 - 2 = 6.
    EXPECT_FLOAT_EQ(MatrixDet3x3(2, 0, 1, 1, 3, 2, 1, 1, 2), 6);
    EXPECT_FLOAT_EQ(MatrixDeterminant(MatrixIdentity()), 1);
    // A rotation has determinant 1, which leaves the scale factors: 2 * 3 * 0.5 = 3.
    EXPECT_NEAR(MatrixDeterminant(affineSample()), 3, 1e-5);
    // The rows are evenly spaced (first plus third is twice the second), hence linearly dependent.
    // The next matrix is the identity with two rows swapped, which turns the sign.
    EXPECT_FLOAT_EQ(MatrixDeterminant(Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)), 0);
    EXPECT_FLOAT_EQ(MatrixDeterminant(Matrix(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)), -1);
    // The elements 1, 2, 3 of the last row meet only zeros above the diagonal, so the product 2 *
    // 3 * 4 * 5 remains.
    EXPECT_FLOAT_EQ(MatrixDeterminant(Matrix(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 5)), 120);
    EXPECT_NEAR(MatrixDeterminant(projectionSample()), 1.5f * 2 * -2.2f * 1, 1e-5);
}

TEST(MatrixTest, InverseTimesMatrixIsIdentity) {
    for (const TMat4f& sample : {affineSample(), projectionSample()}) {
        TMat4f inverse = sample;
        MatrixInvert(inverse);
        EXPECT_TRUE(near(MatrixMultiply(sample, inverse), MatrixIdentity(), 1e-5f));
        EXPECT_TRUE(near(MatrixMultiply(inverse, sample), MatrixIdentity(), 1e-5f));
    }
}

TEST(MatrixTest, AdjointIsDeterminantTimesInverse) {
    const TMat4f sample = projectionSample();
    TMat4f adjoint = sample, inverse = sample;
    MatrixAdjoint(adjoint);
    MatrixInvert(inverse);
    const float det = MatrixDeterminant(sample);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_NEAR(adjoint[k], det * inverse[k], 1e-5) << k;
}

TEST(MatrixTest, NearlySingularMatricesInvertToIdentity) {
    TMat4f singular = Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // A matrix without a usable inverse becomes the identity; it is neither kept nor filled with
    // infinities.
    MatrixInvert(singular);
    EXPECT_TRUE(MatrixIsIdentity(singular));
    // det = 0.03^3 = 2.7e-5, below 2^-14.
    TMat4f small = MatrixIdentity();
    MatrixScale(small, 0.03f, 0.03f, 0.03f);
    // With a translation present, an identity result proves that the whole matrix was replaced,
    // not just its scale.
    MatrixSetTranslation(small, 5, 5, 5);
    MatrixInvert(small);
    EXPECT_TRUE(MatrixIsIdentity(small));
    // det = 0.04^3 = 6.4e-5, just above it.
    TMat4f invertible = MatrixIdentity();
    MatrixScale(invertible, 0.04f, 0.04f, 0.04f);
    MatrixInvert(invertible);
    EXPECT_NEAR(invertible[0], 25, 1e-3);
}

TEST(MatrixTest, IsIdentityComparesExactly) {
    EXPECT_TRUE(MatrixIsIdentity(MatrixIdentity()));
    for (std::size_t k = 0; k < 16; ++k) {
        TMat4f m = MatrixIdentity();
        // Next to 1 the floats are about 1.2e-7 apart, so 1e-7 still moves a diagonal element by
        // one step; 5e-8 would round back to 1 and change nothing.
        m[k] += 1e-7f;
        EXPECT_FALSE(MatrixIsIdentity(m)) << k;
    }
}

TEST(MatrixTest, MultiplyAppliesTheFirstMatrixFirst) {
    const TMat4f a = affineSample(), b = MatrixMultiply(MatrixRotationX(40), MatrixTranslation(1, 2, 3));
    const TVec3f p = {0.5f, -1, 2};
    // With row vectors p * (a * b) equals (p * a) * b, so the left factor acts on the point first.
    EXPECT_TRUE(near(VectorTransformation(p, MatrixMultiply(a, b)),
                     VectorTransformation(VectorTransformation(p, a), b), 1e-4f));
    // All sixteen elements take part.
    const TMat4f counting = Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const TMat4f square = MatrixMultiply(counting, counting);
    EXPECT_FLOAT_EQ(square[0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
    // Element 7 is row 1, column 3: (5, 6, 7, 8) times (4, 8, 12, 16) = 280.
    EXPECT_FLOAT_EQ(square[7], 5 * 4 + 6 * 8 + 7 * 12 + 8 * 16);
    EXPECT_FLOAT_EQ(square[14], 13 * 3 + 14 * 7 + 15 * 11 + 16 * 15);
}

TEST(MatrixTest, ResultsStoredIntoAnInputMatchASeparateResult) {
    const TMat4f a = affineSample(), b = projectionSample();
    const TMat4f separate = MatrixMultiply(a, b);
    TMat4f intoA = a, intoB = b;
    // Tolerance 0 below demands the very same floats, which a product that overwrote its operand
    // while still reading it would not give.
    intoA = MatrixMultiply(intoA, b);
    intoB = MatrixMultiply(a, intoB);
    EXPECT_TRUE(near(intoA, separate, 0));
    EXPECT_TRUE(near(intoB, separate, 0));
    TMat4f square = a;
    square = MatrixMultiply(square, square);
    EXPECT_TRUE(near(square, MatrixMultiply(a, a), 0));
}

TEST(MatrixTest, PostMultiplyIsTheAffineProductInTheOtherOrder) {
    const TMat4f a = affineSample(), b = MatrixMultiply(MatrixRotationY(-70), MatrixTranslation(3, 0, -1));
    const TMat4f post = MatrixPostMultiply(a, b);
    EXPECT_TRUE(near(post, MatrixMultiply(b, a), 1e-5f));
    // The bottom row is forced to 0 0 0 1 even when the inputs' is not.
    TMat4f skewed = a;
    skewed[3] = 7;
    skewed[15] = 9;
    // A full product would put 4*7 + 9*9 = 109 into element 15, from the translation 4 and the two
    // changed elements.
    const TMat4f forced = MatrixPostMultiply(skewed, skewed);
    EXPECT_EQ(forced[3], 0);
    EXPECT_EQ(forced[7], 0);
    EXPECT_EQ(forced[11], 0);
    EXPECT_EQ(forced[15], 1);
}

TEST(MatrixTest, TranslationAndScaleTouchOnlyTheirElements) {
    TMat4f m = Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    MatrixSetTranslation(m, -1, -2, -3);
    EXPECT_TRUE(near(m, Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2, -3, 16), 0));
    MatrixSetInverseTranslation(m, -1, -2, -3);
    EXPECT_TRUE(near(m, Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 16), 0));
    // Each step goes on from the matrix the last one left. Row 1 turns from 5, 6, 7 into 15, 18,
    // 21, while its fourth element 8 and the translation row stay.
    MatrixScale(m, 2, 3, 4);
    EXPECT_TRUE(near(m, Matrix(2, 4, 6, 4, 15, 18, 21, 8, 36, 40, 44, 12, 1, 2, 3, 16), 0));
    float x = 0, y = 0, z = 0;
    MatrixExtractTranslation(m, x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    EXPECT_TRUE(near(MatrixTranslation(7, 8, 9), Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1), 0));
}

TEST(MatrixTest, ExtractTranslationIntoTheMatrixItselfReadsBeforeWriting) {
    TMat4f m = MatrixTranslation(1, 2, 3);
    // The outputs are references into m. Storing one by one would copy 1 into m[13], read it back
    // as y and end with 1, 1, 1.
    MatrixExtractTranslation(m, m[13], m[14], m[12]);
    EXPECT_EQ(m[13], 1);
    EXPECT_EQ(m[14], 2);
    EXPECT_EQ(m[12], 3);
}

}  // namespace
}  // namespace kx::math
