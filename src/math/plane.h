// The current triangle: one process-wide plane with three corners, prepared once and then asked
// whether lines, axis-parallel rays and spheres meet the triangle. Not reentrant; main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "math/types.h"

namespace kx::math {

// N . X + D = 0 on the plane. All zero at start.
struct TCurrentTriangle {
    TVec3f p1, p2, p3;
    TVec3f n;
    float d;
};

const TCurrentTriangle& CurrentTriangle();

void PlanePrepare(const TVec3f& p1, const TVec3f& p2, const TVec3f& p3);
// Throws std::out_of_range, leaving the current triangle as it was, when an index of TRI is not
// an index of VERTICES.
void PlanePrepareTri(std::span<const TVec3f> vertices, const TTriIndices& tri);
// Takes N as given (not normalised); the corners stay as they were.
void PlanePrepareNormal(const TVec3f& n, const TVec3f& p);

// True when the segment from A to B crosses the plane inside the triangle; HIT is then the crossing.
bool PlaneIntersectLine(const TVec3f& a, const TVec3f& b, TVec3f& hit);
// Solve the plane equation for one coordinate; true (and the coordinate written) when the point
// lies inside the triangle.
bool PlaneX(float& x, float y, float z);
bool PlaneY(float& y, float x, float z);
bool PlaneZ(float& z, float x, float y);

// The side of the plane through P with normal N a sphere lies on: 1 touching, 2 in front, 0 behind.
std::int32_t ClassifySphere(const TVec3f& center, const TVec3f& n, const TVec3f& p, float radius);
bool PlaneIntersectSphere(const TVec3f& center, float radius);

}  // namespace kx::math
