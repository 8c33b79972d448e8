// Rotation matrices: about the coordinate axes, from and to three Euler angles, about an arbitrary
// axis, and re-orthonormalisation. Angles are in degrees. Functions that take `var M` write only the
// nine rotation elements (0-2, 4-6, 8-10) unless stated otherwise.
#pragma once

#include "math/types.h"

namespace kx::math {

TMat4f MatrixRotationX(float angle);
TMat4f MatrixRotationY(float angle);
TMat4f MatrixRotationZ(float angle);

void MatrixSetRotation(TMat4f& m, float rx, float ry, float rz);
// The transpose of what MatrixSetRotation writes: the inverse rotation.
void MatrixSetInverseRotation(TMat4f& m, float rx, float ry, float rz);
// The angles MatrixSetRotation would take to build the rotation part of M; a mirrored basis yields
// the angles of the unmirrored rotation.
void MatrixExtractRotation(const TMat4f& m, float& rx, float& ry, float& rz);
void MatrixOrtho(TMat4f& m);

// A zero axis gives the identity.
TMat4f AxisRotationToMatrix(const TVec3f& axis, float angle);
// Converts three turns, about X by RX, then Y by RY, then Z by RZ (each as AxisRotationToMatrix
// turns), into one axis (written to AXIS) and one angle (the result) that AxisRotationToMatrix
// turns the same way. Half turns lose the signs of the axis components.
float AxisRotation(TVec3f& axis, float rx, float ry, float rz);

}  // namespace kx::math
