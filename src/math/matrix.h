// 4x4 matrix algebra in OpenGL order (see TMat4f): determinants, inversion, products,
// translation and scale. Rotations live in rotation.h.
#pragma once

#include "math/types.h"

namespace kx::math {

// The determinant of the 3x3 matrix with columns A, B and C.
float MatrixDet3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3);
float MatrixDeterminant(const TMat4f& m);
// The classical adjoint: the transpose of the cofactor matrix.
void MatrixAdjoint(TMat4f& m);
// A matrix whose determinant is below kTiny in magnitude becomes the identity.
void MatrixInvert(TMat4f& m);
bool MatrixIsIdentity(const TMat4f& m);

// All sixteen elements; as transforms the result applies A first, then B.
TMat4f MatrixMultiply(const TMat4f& a, const TMat4f& b);
// Affine product (bottom row taken as 0 0 0 1); as transforms the result applies B first, then A.
TMat4f MatrixPostMultiply(const TMat4f& a, const TMat4f& b);

TMat4f MatrixTranslation(float x, float y, float z);
void MatrixSetTranslation(TMat4f& m, float x, float y, float z);
void MatrixSetInverseTranslation(TMat4f& m, float x, float y, float z);
void MatrixExtractTranslation(const TMat4f& m, float& x, float& y, float& z);
// Scales the images of the three axes; the translation is left alone.
void MatrixScale(TMat4f& m, float sx, float sy, float sz);

}  // namespace kx::math
