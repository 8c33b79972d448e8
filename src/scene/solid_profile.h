// The routines behind the round solids: the signed power of super-shapes, the profile of a
// (super-)circular arc and the surface of revolution of a profile about the Z axis, built into a
// TPolyLists. Angles are in degrees; longitude 0 lies on +Y and longitude 90 on +X.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/types.h"
#include "scene/poly_lists.h"

namespace kx::scene {

// |n| for the counts of the parameter setters (the most negative integer gives the largest).
inline std::int32_t absoluteCount(std::int32_t n) {
    return n >= 0 ? n : (n == INT32_MIN ? INT32_MAX : -n);
}

// 0 when |v| < 0.00001 (so a pole lands exactly on the axis), otherwise sign(v)·|v|^e.
float SignedPower(float e, float v);

// n + 1 points (r, z) as (x, y): point i at the angle start + (end - start)·i/n is
// (rad·SignedPower(e, sin), rad·SignedPower(e, cos)).
std::vector<math::TVec2f> ProfilePoints(std::int32_t n, float rad, float start, float end, float e);

struct RevolveOptions {
    float start = 0;  // longitude of the sweep's start
    float sweep = 360;
    float exponent = 1;
    bool close = false;   // two strips closing the cut of a partial sweep
    bool top = false;     // a fan capping ring 0
    bool bottom = false;  // a fan capping ring n
};

// The surface of revolution of the profile rings P[0..n] (r, z) with `count` longitude steps:
// n quad strips running from the end of the sweep back to its start, then the close strips and
// the caps that the options ask for. Nothing for count < 1, n < 1 or fewer than n + 1 rings.
void RevolveProfile(TPolyLists& lists, std::span<const math::TVec2f> rings, std::int32_t count,
                    std::int32_t n, const RevolveOptions& options);

}  // namespace kx::scene
