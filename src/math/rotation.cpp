/*
 * Builds rotation matrices from angles in degrees and recovers angles or an axis from them.
 * eulerRows fixes the order for the three-angle functions, X first, then Y, then Z, and
 * MatrixExtractRotation inverts exactly those formulas, so the two have to change together. The
 * axis functions follow their own sense of turning: AxisRotationToMatrix gives the transpose of
 * MatrixRotationX, Y or Z for the same axis and angle, and AxisRotation relies on that sense when
 * it picks signs.
 */
#include "math/rotation.h"

#include <array>
#include <cmath>

#include "math/construct.h"
#include "math/matrix.h"
#include "math/scalar.h"
#include "math/vector.h"

namespace kx::math {

namespace {

struct SinCos {
    float s, c;
};

// Computed in double and narrowed at the end. A quarter turn still gives a cosine near 6e-17, not
// an exact 0.
SinCos sinCosDegrees(float angle) {
    const double radians = angle * kDegreesToRadians;
    return {static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians))};
}

TVec3f row(const TMat4f& m, int k) {
    return {m.m[4 * k], m.m[4 * k + 1], m.m[4 * k + 2]};
}

void setRow(TMat4f& m, int k, const TVec3f& v) {
    m.m[4 * k] = v.x;
    m.m[4 * k + 1] = v.y;
    m.m[4 * k + 2] = v.z;
}

// The rows MatrixSetRotation writes: the images of the X, Y and Z axes.
std::array<TVec3f, 3> eulerRows(float rx, float ry, float rz) {
    const auto [sx, cx] = sinCosDegrees(rx);
    const auto [sy, cy] = sinCosDegrees(ry);
    const auto [sz, cz] = sinCosDegrees(rz);
    // The pattern MatrixExtractRotation reads back: -sin(ry) stands alone in row 0, and cos(ry) is
    // a factor of that row's other elements and of the last elements of rows 1 and 2.
    return {{{cy * cz, cy * sz, -sy},
             {cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx},
             {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx}}};
}

}  // namespace

TMat4f MatrixRotationX(float angle) {
    const auto [s, c] = sinCosDegrees(angle);
    TMat4f m = MatrixIdentity();
    // At 90 degrees Y goes to Z: elements 4-6 become (0, 0, 1) up to rounding.
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    return m;
}

TMat4f MatrixRotationY(float angle) {
    const auto [s, c] = sinCosDegrees(angle);
    TMat4f m = MatrixIdentity();
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    return m;
}

TMat4f MatrixRotationZ(float angle) {
    const auto [s, c] = sinCosDegrees(angle);
    TMat4f m = MatrixIdentity();
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return m;
}

void MatrixSetRotation(TMat4f& m, float rx, float ry, float rz) {
    const std::array<TVec3f, 3> rows = eulerRows(rx, ry, rz);
    for (int k = 0; k < 3; ++k)
        setRow(m, k, rows[static_cast<std::size_t>(k)]);
}

void MatrixSetInverseRotation(TMat4f& m, float rx, float ry, float rz) {
    const auto [r0, r1, r2] = eulerRows(rx, ry, rz);
    // Each row collects one column of the forward rotation; its rows are orthonormal, so this
    // transpose undoes it.
    setRow(m, 0, {r0.x, r1.x, r2.x});
    setRow(m, 1, {r0.y, r1.y, r2.y});
    setRow(m, 2, {r0.z, r1.z, r2.z});
}

void MatrixExtractRotation(const TMat4f& m, float& rx, float& ry, float& rz) {
    TVec3f r0 = row(m, 0), r1 = row(m, 1), r2 = row(m, 2);
    // A negative triple product means a mirrored basis. Negating all three rows flips its sign and
    // leaves a proper rotation.
    if (VectorDot(r0, VectorCross(r1, r2)) < 0.0f) {
        VectorNeg(r0);
        VectorNeg(r1);
        VectorNeg(r2);
    }
    // Rounding can put the sine of a quarter turn just past 1, where ArcSin gives NaN.
    const long double sineY = std::fmax(-1.0L, std::fmin(1.0L, -static_cast<long double>(r0.z)));
    const long double y = ArcSin(sineY);
    long double x, z;
    if (std::cos(y) != 0.0L) {
        // Both arguments carry the factor cos(y), which is not negative because ArcSin stays
        // within a quarter turn, so the quadrant comes out right.
        x = ArcTan2(r1.z, r2.z);
        z = ArcTan2(r0.y, r0.x);
    } else {
        x = ArcTan2(r1.x, r1.y);
        z = 0.0L;
    }
    rx = static_cast<float>(x * kRadiansToDegrees);
    ry = static_cast<float>(y * kRadiansToDegrees);
    rz = static_cast<float>(z * kRadiansToDegrees);
}

void MatrixOrtho(TMat4f& m) {
    const TVec3f r0 = row(m, 0), r1 = row(m, 1);
    TVec3f r2 = row(m, 2);
    TVec3f a = VectorCross(r2, r1);
    // A cross product fixes only the line, so the sign is chosen to stay on the side of the old
    // row.
    if (VectorDot(a, r0) < 0.0f) VectorNeg(a);
    TVec3f b = VectorCross(r0, r2);
    if (VectorDot(b, r1) < 0.0f) VectorNeg(b);
    VectorNormalize(a);
    VectorNormalize(b);
    VectorNormalize(r2);
    setRow(m, 0, a);
    setRow(m, 1, b);
    setRow(m, 2, r2);
}

TMat4f AxisRotationToMatrix(const TVec3f& axis, float angle) {
    TVec3f unit = axis;
    // The returned length has to be tested: for a zero axis VectorNormalize has already put (0, 0,
    // 1) into unit.
    if (VectorNormalize(unit) == 0.0f) return MatrixIdentity();
    const auto [s, c] = sinCosDegrees(angle);
    const float d = 1.0f - c;
    const float x = unit.x, y = unit.y, z = unit.z;
    return Matrix(d * x * x + c, d * x * y - z * s, d * x * z + y * s, 0,  //
                  d * x * y + z * s, d * y * y + c, d * y * z - x * s, 0,  //
                  d * x * z - y * s, d * y * z + x * s, d * z * z + c, 0,  //
                  0, 0, 0, 1);
}

float AxisRotation(TVec3f& axis, float rx, float ry, float rz) {
    // With two angles near zero the third is returned untouched, so its sign and any full turns
    // survive.
    const bool smallX = NearZero(rx), smallY = NearZero(ry), smallZ = NearZero(rz);
    if (smallX && smallY) {
        axis = {0, 0, 1};
        return rz;
    }
    if (smallX && smallZ) {
        axis = {0, 1, 0};
        return ry;
    }
    if (smallY && smallZ) {
        axis = {1, 0, 0};
        return rx;
    }

    const TMat4f r = MatrixMultiply(
        MatrixMultiply(AxisRotationToMatrix({1, 0, 0}, rx), AxisRotationToMatrix({0, 1, 0}, ry)),
        AxisRotationToMatrix({0, 0, 1}, rz));
    // The trace of a rotation is 1 + 2 cos(angle). For rx = ry = 90, rz = 0 it is 0, so t = -0.5
    // and the angle is 120.
    float t = (r[0] + r[5] + r[10] - 1.0f) / 2.0f;
    if (t < -1.0f) {
        t = -1.0f;
    } else if (t > 1.0f - kTiny) {
        // No turn is left, as after three half turns. Leaving here also keeps 1 - t, a divisor
        // below, away from 0.
        axis = {1, 0, 0};
        return 0.0f;
    }

    // A component that should be 0 can come out a rounding step below it; its root is then 0, not NaN.
    const auto component = [t](float diagonal) {
        // Solves diagonal = (1 - t) * a * a + t for the size of a. In the 120 degree case each
        // diagonal element is 0, giving sqrt(0.5 / 1.5), about 0.577.
        return std::sqrt(std::fmax(0.0f, (diagonal - t) / (1.0f - t)));
    };
    const TVec3f magnitude = {component(r[0]), component(r[5]), component(r[10])};
    const float angle = static_cast<float>(ArcCos(t) * kRadiansToDegrees);
    const float q = 2.0f * std::sqrt(1.0f - t * t);

    // The signs: in AxisRotationToMatrix(a, angle), m9 - m6 = 2 a.x sin(angle), m2 - m8 = 2 a.y sin(angle)
    // and m4 - m1 = 2 a.z sin(angle), and q = 2 sin(angle). Matching against the opposite differences
    // would flip the turn, so that angles just past the shortcuts above would turn the other way.
    axis = magnitude;
    // The bits of k choose the signs: k = 5 negates x and z. If no combination fits within kTiny,
    // the axis keeps its non-negative components.
    for (int k = 0; k < 8; ++k) {
        const float sx = (k & 1) ? -1.0f : 1.0f, sy = (k & 2) ? -1.0f : 1.0f, sz = (k & 4) ? -1.0f : 1.0f;
        if (std::fabs(sx * magnitude.x * q - r[9] + r[6]) < kTiny &&
            std::fabs(sy * magnitude.y * q - r[2] + r[8]) < kTiny &&
            std::fabs(sz * magnitude.z * q - r[4] + r[1]) < kTiny) {
            axis = {sx * magnitude.x, sy * magnitude.y, sz * magnitude.z};
            break;
        }
    }
    return angle;
}

}  // namespace kx::math
