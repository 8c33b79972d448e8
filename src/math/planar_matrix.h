// Matrices tied to a plane: the mirror image in it and the shadow a point light casts onto it.
#pragma once

#include "math/types.h"

namespace kx::math {

// Reflection at the plane through P with unit normal N.
TMat4f MatrixMirrorPlane(const TVec3f& p, const TVec3f& n);
// Projects points from LIGHT (homogeneous; w = 0 for a directional light) onto the plane
// a*x + b*y + c*z + d = 0 given as (a, b, c, d).
TMat4f MatrixShadowPlane(const TVec4f& plane, const TVec4f& light);

}  // namespace kx::math
