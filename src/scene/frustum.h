// The six planes of the view volume and the tests against them. A plane (a, b, c, d) holds the
// points with a x + b y + c z + d = 0; the signed distance of a point is a x + b y + c z + d,
// positive inside. The planes are in the coordinates of the model-view matrix they were built
// with: world coordinates when that was the view matrix.
#pragma once

#include <array>
#include <cstdint>

#include "math/types.h"

namespace kx::scene {

// Right, left, bottom, top, far, near, in this order.
using FrustumPlanes = std::array<math::TVec4f, 6>;

// The planes of clip = modelView x projection, each normalised.
FrustumPlanes frustumFromMatrices(const math::TMat4f& projection, const math::TMat4f& modelView);

// Divides plane `index` (0..5; others are ignored) by the length of its normal.
void normalizePlane(FrustumPlanes& planes, std::uint8_t index);

bool pointInFrustum(const FrustumPlanes& planes, const math::TVec3f& p);
bool sphereInFrustum(const FrustumPlanes& planes, const math::TVec3f& centre, float radius);
bool boxInFrustum(const FrustumPlanes& planes, const math::TVec3f& min, const math::TVec3f& max);

// ---- on the renderer's planes -----------------------------------------------------------------

// Rebuilds the renderer's planes from the current OpenGL projection and model-view matrices.
void FrustumCalculate();
void FrustumNormalizePlane(std::uint8_t index);
// Strictly inside all six planes.
bool PointInFrustum(float x, float y, float z);
// No plane has the centre further outside than the radius.
bool SphereInFrustum(float x, float y, float z, float radius);
// No plane has the whole box outside.
bool AABBInFrustum(const math::TVec3f& min, const math::TVec3f& max);

}  // namespace kx::scene
