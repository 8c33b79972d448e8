// Conversions between the script's float32 values and ODE's double-precision ones, field by field.
//
// - A vector is a TVec3f and maps to ODE's x, y, z; ODE's fourth (padding) real is set to 1.
// - A rotation is a TMat4f; ODE keeps a 3x4 row-major matrix R (every fourth real a pad). Reading
//   sets m[4c + r] := R[4r + c] for r, c in 0..2 and makes the rest of m the identity's; writing is
//   the inverse with the pads 0, so both describe the same linear map.
// - A quaternion crosses unchanged as four numbers: scripts hold it in ODE's order, scalar first,
//   in the four fields of a TQuat4f.
#pragma once

#include <ode/common.h>

#include "math/types.h"

namespace kx::physics {

using math::TMat4f;
using math::TQuat4f;
using math::TVec3f;
using math::TVec4f;

inline TVec3f toVec3f(const dReal* v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

inline void toOde(const TVec3f& v, dVector3 out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 1;
}

TMat4f toMat4f(const dReal* r);
void toOde(const TMat4f& m, dMatrix3 out);

inline TQuat4f toQuat4f(const dReal* q) {
    return {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
            static_cast<float>(q[3])};
}

inline void toOde(const TQuat4f& q, dQuaternion out) {
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

}  // namespace kx::physics
