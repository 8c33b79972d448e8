/*
 * Does 4x4 matrix algebra directly on the flat sixteen-element array, with cofactor expansion for
 * determinants and inverses. Inversion takes the determinant, then the adjoint, then scales by the
 * reciprocal; the first two steps share the same signed 3x3 minors. Functions that take the matrix
 * by non-const reference change it in place, the products return a new one, and no state is kept
 * between calls.
 */
#include "math/matrix.h"

#include <cmath>

#include "math/construct.h"

namespace kx::math {

namespace {

// The determinant of M without row `row` and column `column`, where element (r, c) is m[4r + c].
float minorDeterminant(const TMat4f& m, int row, int column) {
    float e[9];
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row) continue;
        for (int c = 0; c < 4; ++c)
            if (c != column) e[n++] = m.m[4 * r + c];
    }
    return MatrixDet3x3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

float cofactor(const TMat4f& m, int row, int column) {
    const float minor = minorDeterminant(m, row, column);
    // The signs alternate like a chessboard: (0, 0) keeps its minor, (0, 1) negates it.
    return (row + column) % 2 == 0 ? minor : -minor;
}

}  // namespace

float MatrixDet3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
    return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

float MatrixDeterminant(const TMat4f& m) {
    float det = 0.0f;
    for (int c = 0; c < 4; ++c)
        det += m.m[c] * cofactor(m, 0, c);
    return det;
}

void MatrixAdjoint(TMat4f& m) {
    // A separate result is needed because each cofactor still reads the original elements of M.
    TMat4f adjoint;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            adjoint.m[4 * c + r] = cofactor(m, r, c);
    m = adjoint;
}

void MatrixInvert(TMat4f& m) {
    // Must be taken before MatrixAdjoint overwrites M.
    const float det = MatrixDeterminant(m);
    if (std::fabs(det) < kTiny) {
        m = MatrixIdentity();
        return;
    }
    MatrixAdjoint(m);
    // M times its adjoint is det times the identity. For diagonal 2, 2, 2, 1 the determinant is 8
    // and the adjoint's diagonal 4, 4, 4, 8, which scales to 0.5, 0.5, 0.5, 1.
    const float scale = 1.0f / det;
    for (float& e : m.m)
        e *= scale;
}

bool MatrixIsIdentity(const TMat4f& m) {
    const TMat4f identity = MatrixIdentity();
    for (int k = 0; k < 16; ++k)
        if (m.m[k] != identity.m[k]) return false;
    return true;
}

TMat4f MatrixMultiply(const TMat4f& a, const TMat4f& b) {
    TMat4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j] +
                             a.m[4 * i + 3] * b.m[12 + j];
    return r;
}

TMat4f MatrixPostMultiply(const TMat4f& a, const TMat4f& b) {
    TMat4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[4 * i + j] = b.m[4 * i] * a.m[j] + b.m[4 * i + 1] * a.m[4 + j] + b.m[4 * i + 2] * a.m[8 + j];
            // B's last element counts as 1, so A's translation is added once, in the translation
            // row only.
            if (i == 3) r.m[12 + j] += a.m[12 + j];
        }
        r.m[4 * i + 3] = i == 3 ? 1.0f : 0.0f;
    }
    return r;
}

TMat4f MatrixTranslation(float x, float y, float z) {
    TMat4f m = MatrixIdentity();
    MatrixSetTranslation(m, x, y, z);
    return m;
}

void MatrixSetTranslation(TMat4f& m, float x, float y, float z) {
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void MatrixSetInverseTranslation(TMat4f& m, float x, float y, float z) {
    MatrixSetTranslation(m, -x, -y, -z);
}

void MatrixExtractTranslation(const TMat4f& m, float& x, float& y, float& z) {
    const TMat4f source = m;  // X, Y or Z may be an element of M itself
    x = source[12];
    y = source[13];
    z = source[14];
}

void MatrixScale(TMat4f& m, float sx, float sy, float sz) {
    const float scale[3] = {sx, sy, sz};
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
            m.m[4 * axis + k] *= scale[axis];
}

}  // namespace kx::math
