// Vector algebra on TVec3f, and the transforms of vectors by TMat4f (points, directions and the
// inverse of a rigid transform). Results may be written into a variable that is also an input.
#pragma once

#include "math/types.h"

namespace kx::math {

TVec3f VectorAdd(const TVec3f& a, const TVec3f& b);
TVec3f VectorSub(const TVec3f& a, const TVec3f& b);
void VectorNeg(TVec3f& v);
TVec3f VectorScale(const TVec3f& v, float s);
TVec3f VectorCombine(const TVec3f& a, const TVec3f& b, float f1, float f2);
TVec3f VectorCross(const TVec3f& a, const TVec3f& b);
float VectorDot(const TVec3f& a, const TVec3f& b);
float VectorLength(const TVec3f& v);

// Returns the length V had; a vector of length 0 (or NaN) becomes (0, 0, 1).
float VectorNormalize(TVec3f& v);
TVec3f VectorNormalizeVec(const TVec3f& v);

float VectorDist(const TVec3f& a, const TVec3f& b);
// Neither guards against zero vectors: they give NaN.
float VectorCos(const TVec3f& a, const TVec3f& b);
float VectorSin(const TVec3f& a, const TVec3f& b);
// Radians, in [0, pi].
float VectorAngle(const TVec3f& a, const TVec3f& b);

TVec3f TriNormal(const TVec3f& p1, const TVec3f& p2, const TVec3f& p3);

// Points (with the translation of M).
void VectorTransform(TVec3f& v, const TMat4f& m);
TVec3f VectorTransformation(const TVec3f& v, const TMat4f& m);
void VectorTransformTo(const TVec3f& v, TVec3f& dst, const TMat4f& m);
// Directions (the translation of M is ignored).
void VectorTransformTo3(const TVec3f& v, TVec3f& dst, const TMat4f& m);
void Vector4fTransform(TVec4f& v, const TMat4f& m);

TVec3f VectorInverseTranslate(const TVec3f& v, const TMat4f& m);
// The transpose of the rotation part of M applied to V: the inverse rotation for orthonormal M.
TVec3f VectorInverseRotate(const TVec3f& v, const TMat4f& m);

}  // namespace kx::math
