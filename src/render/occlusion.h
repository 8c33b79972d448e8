// Occlusion tests against the depth buffer of the current OpenGL context, as lens flares and
// coronas use them: is a point, or how much of a screen rectangle around it, hidden behind what
// has been drawn so far. Without a current context (or with an empty viewport) everything counts
// as hidden.
#pragma once

#include <cstdint>

#include "math/types.h"

namespace kx::render {

using math::TVec3f;

// True when the depth buffer at P's pixel is nearer than P. A point that cannot be projected or
// whose pixel lies outside the viewport counts as occluded.
bool PointIsOccluded(const TVec3f& p);
// The share (0..1) of depth values in the rectangle of 2*HALFWIDTH x 2*HALFHEIGHT pixels around P's
// pixel, clipped to the viewport, that are nearer than P; 1.0 when nothing of it is in the viewport.
float RectIsOccluded(const TVec3f& p, std::int32_t halfWidth, std::int32_t halfHeight);

}  // namespace kx::render
