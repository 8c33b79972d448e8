#include "math/plane.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "math/vector.h"

namespace kx::math {

namespace {

TCurrentTriangle current{};

constexpr float kParallel = 0.000001f;

// A point within this Manhattan distance of a corner counts as inside without measuring angles.
constexpr float kCornerDistance = 0.00001f;
// 2 pi * 0.9999: the angles from a point inside to the corners add up to a full turn.
constexpr double kFullTurn = 6.2825569886488685;

bool isInside(const TVec3f& point) {
    const TVec3f v1 = VectorSub(current.p1, point);
    const TVec3f v2 = VectorSub(current.p2, point);
    const TVec3f v3 = VectorSub(current.p3, point);
    for (const TVec3f& v : {v1, v2, v3})
        if (std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) < kCornerDistance) return true;
    const double sum =
        double{VectorAngle(v1, v2)} + double{VectorAngle(v2, v3)} + double{VectorAngle(v3, v1)};
    return sum >= kFullTurn;
}

float planeDistance(const TVec3f& point) {
    return VectorDot(current.n, point) + current.d;
}

// Solves N . X + D = 0 for the coordinate AXIS of POINT, which comes in as 0; true and OUT
// written when the solution lies inside the triangle.
bool solveAxis(TVec3f point, float TVec3f::*axis, float& out) {
    const float normalPart = current.n.*axis;
    if (std::fabs(normalPart) < kParallel) return false;
    point.*axis = -(VectorDot(current.n, point) + current.d) / normalPart;
    if (!isInside(point)) return false;
    out = point.*axis;
    return true;
}

void checkIndex(std::span<const TVec3f> vertices, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
        throw std::out_of_range("PlanePrepareTri: vertex index " + std::to_string(index) + " outside 0.." +
                                std::to_string(static_cast<long long>(vertices.size()) - 1));
}

}  // namespace

const TCurrentTriangle& CurrentTriangle() {
    return current;
}

void PlanePrepare(const TVec3f& p1, const TVec3f& p2, const TVec3f& p3) {
    const TVec3f n = TriNormal(p1, p2, p3);
    current = {p1, p2, p3, n, -VectorDot(n, p1)};
}

void PlanePrepareTri(std::span<const TVec3f> vertices, const TTriIndices& tri) {
    for (std::int32_t index : tri.v)
        checkIndex(vertices, index);
    PlanePrepare(vertices[static_cast<std::size_t>(tri[0])], vertices[static_cast<std::size_t>(tri[1])],
                 vertices[static_cast<std::size_t>(tri[2])]);
}

void PlanePrepareNormal(const TVec3f& n, const TVec3f& p) {
    current.n = n;
    current.d = -VectorDot(n, p);
}

bool PlaneIntersectLine(const TVec3f& a, const TVec3f& b, TVec3f& hit) {
    if (planeDistance(a) * planeDistance(b) >= 0.0f) return false;
    const TVec3f dir = VectorNormalizeVec(VectorSub(b, a));
    const float den = VectorDot(current.n, dir);
    if (std::fabs(den) < kParallel) return false;
    const TVec3f crossing = VectorAdd(a, VectorScale(dir, -planeDistance(a) / den));
    if (!isInside(crossing)) return false;
    hit = crossing;
    return true;
}

bool PlaneX(float& x, float y, float z) {
    return solveAxis({0, y, z}, &TVec3f::x, x);
}

bool PlaneY(float& y, float x, float z) {
    return solveAxis({x, 0, z}, &TVec3f::y, y);
}

bool PlaneZ(float& z, float x, float y) {
    return solveAxis({x, y, 0}, &TVec3f::z, z);
}

std::int32_t ClassifySphere(const TVec3f& center, const TVec3f& n, const TVec3f& p, float radius) {
    const float d = VectorDot(n, center) - VectorDot(n, p);
    if (std::fabs(d) < radius) return 1;
    return d >= radius ? 2 : 0;
}

bool PlaneIntersectSphere(const TVec3f& center, float radius) {
    const float d = planeDistance(center);
    if (std::fabs(d) >= radius) return false;
    if (isInside(VectorSub(center, VectorScale(current.n, d)))) return true;
    // The foot point misses the triangle: the sphere still meets it unless it lies wholly outside
    // one of the edges.
    const TVec3f* corners[4] = {&current.p1, &current.p2, &current.p3, &current.p1};
    for (int k = 0; k < 3; ++k) {
        const TVec3f& from = *corners[k];
        const TVec3f edgeNormal =
            VectorNormalizeVec(VectorCross(VectorSub(*corners[k + 1], from), current.n));
        if (ClassifySphere(center, edgeNormal, from, radius) == 0) return false;
    }
    return true;
}

}  // namespace kx::math
