// Quaternion algebra (w, the scalar part, stored last), conversion to and from rotation matrices,
// and spherical interpolation.
#pragma once

#include "math/types.h"

namespace kx::math {

TQuat4f QuaternionAdd(const TQuat4f& a, const TQuat4f& b);
void QuaternionConjugate(TQuat4f& q);
// No guard: a zero quaternion becomes NaN.
void QuaternionNormalize(TQuat4f& q);
void QuaternionScale(TQuat4f& q, float s);
// The Hamilton product A * B.
TQuat4f QuaternionMultiply(const TQuat4f& a, const TQuat4f& b);

TMat4f MatrixFromQuaternion(const TQuat4f& q);
// Writes only the nine rotation elements of M.
void MatrixSetRotationQuaternion(TMat4f& m, const TQuat4f& q);
// The inverse of MatrixFromQuaternion for rotation matrices; gives Q or -Q.
TQuat4f QuaternionFromMatrix(const TMat4f& m);

// Takes the shorter way (B is flipped when A . B < 0) and blends linearly when the two are close.
// The result is not normalised.
TQuat4f QuaternionSlerp(const TQuat4f& a, const TQuat4f& b, float t);

}  // namespace kx::math
