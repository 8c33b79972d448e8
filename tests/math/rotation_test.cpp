/*
 * Checks building rotations from angles, reading the angles back, repairing a distorted basis and
 * converting between angles and an axis with one angle. Angles are in degrees and vectors multiply
 * a matrix from the left, as rows, so the left factor of a product acts first. Where several angle
 * triples or axes can describe one turn, the tests rebuild a matrix from the answer and compare
 * matrices instead of numbers.
 */
#include "math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "math_expect.h"

namespace kx::math {
namespace {

using testing::near;

// Indices of the 3x3 rotation part in a matrix stored row by row. The other list holds the last
// column and the last row, with the translation in 12 to 14.
constexpr std::size_t kRotationElements[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
constexpr std::size_t kOtherElements[] = {3, 7, 11, 12, 13, 14, 15};

TMat4f filled(float value) {
    TMat4f m;
    for (float& e : m.m)
        e = value;
    return m;
}

TVec3f row(const TMat4f& m, std::size_t k) {
    return {m[4 * k], m[4 * k + 1], m[4 * k + 2]};
}

TEST(RotationTest, AxisRotationsTurnCounterClockwise) {
    EXPECT_TRUE(near(VectorTransformation({0, 1, 0}, MatrixRotationX(90)), {0, 0, 1}));
    EXPECT_TRUE(near(VectorTransformation({0, 0, 1}, MatrixRotationY(90)), {1, 0, 0}));
    EXPECT_TRUE(near(VectorTransformation({1, 0, 0}, MatrixRotationZ(90)), {0, 1, 0}));
    // A turn by -30 degrees takes the x axis to (cos 30, -sin 30), which is (0.866, -0.5).
    EXPECT_TRUE(near(VectorTransformation({1, 0, 0}, MatrixRotationZ(-30)), {std::sqrt(3.0f) / 2, -0.5f, 0}));
}

TEST(RotationTest, SetRotationAppliesXThenYThenZAndWritesNineElements) {
    // The 7s mark elements the function must leave alone: a caller's translation and last column
    // have to survive a new rotation.
    TMat4f m = filled(7);
    MatrixSetRotation(m, 10, 20, 30);
    const TMat4f composed =
        MatrixMultiply(MatrixMultiply(MatrixRotationX(10), MatrixRotationY(20)), MatrixRotationZ(30));
    for (std::size_t k : kRotationElements)
        EXPECT_NEAR(m[k], composed[k], 1e-6) << k;
    for (std::size_t k : kOtherElements)
        EXPECT_EQ(m[k], 7) << k;

    TMat4f inverse = filled(7);
    MatrixSetInverseRotation(inverse, 10, 20, 30);
    for (std::size_t k : kOtherElements)
        EXPECT_EQ(inverse[k], 7) << k;
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(inverse[4 * r + c], m[4 * c + r]) << r << "," << c;
}

TEST(RotationTest, ExtractRotationGivesBackTheAnglesThatWereSet) {
    struct Angles {
        float rx, ry, rz;
    };
    const Angles cases[] = {{10, 20, 30}, {0, 0, 0},  {-45, 60, 170}, {179, -89, -179},
                            {90, 0, 0},   {0, 90, 0}, {0, -90, 0},    {33, 45, -120}};
    for (const Angles& a : cases) {
        for (bool mirrored : {false, true}) {
            TMat4f m = MatrixIdentity();
            MatrixSetRotation(m, a.rx, a.ry, a.rz);
            // Negating the nine elements turns the rotation into a reflection. Extraction must
            // still report the angles of the rotation before the negation, so the rebuilt matrix
            // is negated too before the two are compared.
            if (mirrored)
                for (std::size_t k : kRotationElements)
                    m[k] = -m[k];
            // Starting from NaN makes an angle that is never written fail the comparisons below.
            float rx = NAN, ry = NAN, rz = NAN;
            MatrixExtractRotation(m, rx, ry, rz);
            // At a quarter turn about Y only the combination of X and Z is determined.
            TMat4f rebuilt = MatrixIdentity();
            MatrixSetRotation(rebuilt, rx, ry, rz);
            if (mirrored)
                for (std::size_t k : kRotationElements)
                    rebuilt[k] = -rebuilt[k];
            EXPECT_TRUE(near(rebuilt, m, 1e-4f))
                << a.rx << " " << a.ry << " " << a.rz << " mirrored " << mirrored;
            // The tolerance is wide because the arcsine is steep near 1: an element that is off by
            // 6e-8 there shifts the angle by about 0.00035 radians, or 0.02 degrees.
            EXPECT_NEAR(ry, a.ry, 0.05) << a.rx << " " << a.ry << " " << a.rz;
            // The cases at 89 and 90 degrees are left out here, since X and Z are poorly separated
            // or not separated at all; the rebuilt matrix covers them.
            if (std::fabs(a.ry) < 89) {
                EXPECT_NEAR(rx, a.rx, 1e-3) << a.rx << " " << a.ry << " " << a.rz;
                EXPECT_NEAR(rz, a.rz, 1e-3) << a.rx << " " << a.ry << " " << a.rz;
            }
        }
    }
}

TEST(RotationTest, ExtractRotationOfAQuarterTurnIsNotNaN) {
    // The element whose arcsine gives RY rounds to just beyond 1 here.
    TMat4f m = MatrixIdentity();
    // The arcsine of a value beyond 1 is NaN, so the value has to be limited first. The element
    // holds the negated sine of RY, which is why a negative number gives +90.
    m[2] = -1.0000001f;
    m[0] = 0;
    float rx, ry, rz;
    MatrixExtractRotation(m, rx, ry, rz);
    EXPECT_FLOAT_EQ(ry, 90);
}

TEST(RotationTest, OrthoRestoresUnitRowsAroundRowTwo) {
    TMat4f m = MatrixIdentity();
    MatrixSetRotation(m, 25, -40, 70);
    const TMat4f rotation = m;
    MatrixScale(m, 2, 0.5f, 3);
    m[14] = 9;
    MatrixOrtho(m);
    // The expected matrix is the rotation from before the scaling, so the factors 2, 0.5 and 3
    // must vanish, while the 9 in element 14 shows that the translation is kept.
    EXPECT_TRUE(near(
        m,
        [&] {
            TMat4f expected = rotation;
            expected[14] = 9;
            return expected;
        }(),
        1e-5f));

    // A basis whose first row leans towards row 2: rows 0 and 1 come out perpendicular to row 2,
    // which keeps its direction, and all three have unit length.
    TMat4f leaning = Matrix(1, 0, 0.3f, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    MatrixOrtho(leaning);
    EXPECT_TRUE(near(row(leaning, 2), {0, 0, 1}));
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(VectorLength(row(leaning, k)), 1, 1e-6) << k;
    EXPECT_NEAR(VectorDot(row(leaning, 0), row(leaning, 2)), 0, 1e-6);
    EXPECT_NEAR(VectorDot(row(leaning, 1), row(leaning, 2)), 0, 1e-6);
    // A first row pointing to -x would pass the length and right-angle checks as well, so its sign
    // is tested separately.
    EXPECT_GT(leaning[0], 0);  // keeps its side
}

TEST(RotationTest, AxisRotationToMatrixTurnsAboutTheAxis) {
    // The matrix turns clockwise when seen from the tip of the axis: the transpose of glRotate.
    const TMat4f aboutZ = AxisRotationToMatrix({0, 0, 5}, 90);
    EXPECT_TRUE(near(VectorTransformation({1, 0, 0}, aboutZ), {0, -1, 0}));
    EXPECT_TRUE(near(aboutZ, MatrixRotationZ(-90), 1e-6f));
    const TVec3f axis = VectorNormalizeVec({1, 1, 1});
    // A third of a turn about the diagonal permutes the coordinate axes. Clockwise, x goes to z;
    // the other sense would take it to y.
    const TMat4f third = AxisRotationToMatrix({1, 1, 1}, 120);
    EXPECT_TRUE(near(VectorTransformation({1, 0, 0}, third), {0, 0, 1}, 1e-5f));
    EXPECT_TRUE(near(VectorTransformation(axis, third), axis, 1e-5f));
    // A zero axis names no direction and gives no turn, although VectorNormalize would map it to
    // the z axis.
    EXPECT_TRUE(MatrixIsIdentity(AxisRotationToMatrix({0, 0, 0}, 45)));
}

TEST(AxisRotationTest, SingleAxisAnglesTakeTheShortcut) {
    struct Case {
        float rx, ry, rz;
        TVec3f axis;
        float angle;
    };
    // When two angles are near zero, the third is returned unchanged with its sign, so -50 stays
    // -50 about +z. Three zeros end in the z case.
    const Case cases[] = {{0, 0, 30, {0, 0, 1}, 30},
                          {0, 0, 0, {0, 0, 1}, 0},
                          {0.00005f, 0, -50, {0, 0, 1}, -50},
                          {0, 40, 0, {0, 1, 0}, 40},
                          {70, 0, 0.00001f, {1, 0, 0}, 70}};
    for (const Case& c : cases) {
        // The 9s show that the axis is written, and the tolerance of 0 below that it is an exact
        // unit axis.
        TVec3f axis = {9, 9, 9};
        EXPECT_FLOAT_EQ(AxisRotation(axis, c.rx, c.ry, c.rz), c.angle);
        EXPECT_TRUE(near(axis, c.axis, 0));
    }
}

TEST(AxisRotationTest, CombinedAnglesGiveTheAxisAndAngleOfTheProduct) {
    struct Angles {
        float rx, ry, rz;
    };
    const Angles cases[] = {{30, 40, 0}, {10, 20, 30}, {-60, 15, 80}, {90, 90, 0}, {45, 0, -45}};
    for (const Angles& a : cases) {
        const TMat4f product = MatrixMultiply(
            MatrixMultiply(AxisRotationToMatrix({1, 0, 0}, a.rx), AxisRotationToMatrix({0, 1, 0}, a.ry)),
            AxisRotationToMatrix({0, 0, 1}, a.rz));
        TVec3f axis;
        const float angle = AxisRotation(axis, a.rx, a.ry, a.rz);
        EXPECT_FALSE(std::isnan(axis.x) || std::isnan(axis.y) || std::isnan(axis.z));
        EXPECT_NEAR(VectorLength(axis), 1, 1e-4);
        // Outside the shortcuts the angle lies above 0 and up to 180; the sense of the turn is
        // carried by the axis.
        EXPECT_GT(angle, 0);
        EXPECT_LE(angle, 180);
        EXPECT_TRUE(near(AxisRotationToMatrix(axis, angle), product, 1e-4f))
            << a.rx << " " << a.ry << " " << a.rz;
    }
}

TEST(AxisRotationTest, AnglesJustPastTheShortcutsTurnTheSameWay) {
    struct Case {
        float rx, ry, rz;
        TVec3f axis;
        float angle;
    };
    // The tiny second angle forces the general path. There a turn by -50 about +z comes back as 50
    // about -z, the same turn written differently.
    const Case cases[] = {{0.0001f, 0, 30, {0, 0, 1}, 30},
                          {0, 0.0001f, -50, {0, 0, -1}, 50},
                          {0.0001f, 40, 0, {0, 1, 0}, 40},
                          {70, 0.0001f, 0, {1, 0, 0}, 70}};
    for (const Case& c : cases) {
        TVec3f axis;
        EXPECT_NEAR(AxisRotation(axis, c.rx, c.ry, c.rz), c.angle, 1e-2)
            << c.rx << " " << c.ry << " " << c.rz;
        EXPECT_TRUE(near(axis, c.axis, 1e-3f)) << c.rx << " " << c.ry << " " << c.rz;
    }
}

TEST(AxisRotationTest, TurnsThatCancelOutGiveNoAngle) {
    TVec3f axis;
    // 360 is not near zero, so the shortcuts do not apply although nothing turns. The axis is then
    // (1, 0, 0), unlike the z axis given for three zero angles.
    EXPECT_EQ(AxisRotation(axis, 360, 360, 0), 0);
    EXPECT_TRUE(near(axis, {1, 0, 0}, 0));
}

}  // namespace
}  // namespace kx::math
