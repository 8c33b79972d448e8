// World-space data and the collision and height queries of TMesh. Every query works on the
// Transformed corners and the triangle boxes, so the owner runs Transform and TriMinMax first
// (PrepareCollision of the object does both). Plane tests go through the math library's current
// triangle, which each candidate becomes just before its test.
#include <algorithm>
#include <limits>

#include "math/plane.h"
#include "math/vector.h"
#include "mesh/mesh.h"

namespace kx::mesh {

namespace {

// Bounds are inclusive, so boxes that only touch overlap: 0..1 and 1..2 on an axis meet at 1. An
// empty box, with its minimum at +infinity, fails against a finite one.
bool boxesOverlap(const TVec3f& minA, const TVec3f& maxA, const TVec3f& minB, const TVec3f& maxB) {
    return minA.x <= maxB.x && minB.x <= maxA.x && minA.y <= maxB.y && minB.y <= maxA.y && minA.z <= maxB.z &&
           minB.z <= maxA.z;
}

void prepare(const TVec3f (&corner)[3]) {
    math::PlanePrepare(corner[0], corner[1], corner[2]);
}

}  // namespace

// Returns false when t or a corner has no data, possibly with part of `corner` already written.
// Both arrays are checked because they can differ in size until Transform runs again: with
// vertices_ grown from 4 to 6, corner 5 fails on transformed_; with it cut from 6 to 4, corner 5
// fails on vertices_.
bool TMesh::worldTriangle(std::int32_t t, TVec3f (&corner)[3]) const {
    if (t < 0 || static_cast<std::size_t>(t) >= triangles_.size()) return false;
    const TTriIndices& tri = triangles_[static_cast<std::size_t>(t)];
    for (std::size_t k = 0; k < 3; ++k) {
        if (tri[k] < 0 || static_cast<std::size_t>(tri[k]) >= transformed_.size() ||
            static_cast<std::size_t>(tri[k]) >= vertices_.size())
            return false;
        corner[k] = transformed_[static_cast<std::size_t>(tri[k])];
    }
    return true;
}

// Takes a snapshot: changing the matrix or the vertices afterwards does not reach the queries
// until this runs again. The triangle boxes are not touched, so TriMinMax has to follow.
void TMesh::Transform() {
    const TMat4f& m = matrix();
    transformed_.resize(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i)
        transformed_[i] = math::VectorTransformation(vertices_[i], m);
}

void TMesh::TriMinMax() {
    // A triangle without world-space corners gets an empty box, which overlaps nothing.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    triMin_.resize(triangles_.size());
    triMax_.resize(triangles_.size());
    for (std::int32_t t = 0; t < GetTriNum(); ++t) {
        TVec3f c[3];
        TVec3f& lo = triMin_[static_cast<std::size_t>(t)];
        TVec3f& hi = triMax_[static_cast<std::size_t>(t)];
        if (!worldTriangle(t, c)) {
            lo = {kInf, kInf, kInf};
            hi = {-kInf, -kInf, -kInf};
            continue;
        }
        lo = {std::min({c[0].x, c[1].x, c[2].x}), std::min({c[0].y, c[1].y, c[2].y}),
              std::min({c[0].z, c[1].z, c[2].z})};
        hi = {std::max({c[0].x, c[1].x, c[2].x}), std::max({c[0].y, c[1].y, c[2].y}),
              std::max({c[0].z, c[1].z, c[2].z})};
    }
}

// Compares boxes pairwise, up to 200 x 300 = 60000 tests for meshes of 200 and 300 triangles. True
// means that two boxes overlap, not that the surfaces meet.
bool TMesh::QuickCollision(const TMesh& other) const {
    for (std::size_t t = 0; t < triMin_.size(); ++t)
        for (std::size_t u = 0; u < other.triMin_.size(); ++u)
            if (boxesOverlap(triMin_[t], triMax_[t], other.triMin_[u], other.triMax_[u])) return true;
    return false;
}

// The meshes play different parts: this one supplies the triangles, `other` the edges tested
// against them. The search ends at the first hit, so `point` is the first crossing found, not the
// nearest or deepest.
bool TMesh::Collision(const TMesh& other, TVec3f& point) const {
    // With shadow data an edge shared by two triangles of Other is tested once, from the
    // triangle with the higher index, which is examined first.
    const bool shared = other.hasShadowInfo();
    const std::int32_t count = static_cast<std::int32_t>(other.triMin_.size());
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(triMin_.size()); ++t) {
        TVec3f own[3];
        if (!worldTriangle(t, own)) continue;
        prepare(own);
        for (std::int32_t n = 0; n < count; ++n) {
            const std::int32_t u = shared ? count - 1 - n : n;
            if (!boxesOverlap(triMin_[static_cast<std::size_t>(t)], triMax_[static_cast<std::size_t>(t)],
                              other.triMin_[static_cast<std::size_t>(u)], other.triMax_[static_cast<std::size_t>(u)]))
                continue;
            TVec3f c[3];
            if (!other.worldTriangle(u, c)) continue;
            for (int k = 0; k < 3; ++k) {
                if (shared) {
                    const std::int32_t neighbour = other.shadowInfo_[static_cast<std::size_t>(u)].neighbour[k];
                    // Neighbours are numbered from 1, with 0 for none. For u = 3 and neighbour 6
                    // the other triangle is 5, which the descending order has already dealt with:
                    // either it tested this edge, or its box, which encloses the edge, missed the
                    // own triangle's box.
                    if (neighbour != 0 && neighbour - 1 >= u) continue;
                }
                if (math::PlaneIntersectLine(c[k], c[(k + 1) % 3], point)) return true;
            }
        }
    }
    return false;
}

bool TMesh::SphereCollision(const TVec3f& centre, float radius) const {
    // This is the cube around the sphere, so it lets through more than the sphere touches: with
    // radius 1 at the origin, a triangle near (0.9, 0.9, 0.9) passes, though about 1.56 away, and
    // is left to the exact test.
    const TVec3f lo = {centre.x - radius, centre.y - radius, centre.z - radius};
    const TVec3f hi = {centre.x + radius, centre.y + radius, centre.z + radius};
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(triMin_.size()); ++t) {
        if (!boxesOverlap(triMin_[static_cast<std::size_t>(t)], triMax_[static_cast<std::size_t>(t)], lo, hi))
            continue;
        TVec3f c[3];
        if (!worldTriangle(t, c)) continue;
        prepare(c);
        if (math::PlaneIntersectSphere(centre, radius)) return true;
    }
    return false;
}

// Reads no boxes, so it needs Transform but not TriMinMax. Hits are stored in triangle order, not
// by distance from `start`.
std::int32_t TMesh::LineCollision(const TVec3f& start, const TVec3f& end, std::span<TVec3f> hits,
                                  std::int32_t maxHits) const {
    // The sign is tested before the cast, which would turn -1 into a huge count. With 8 slots,
    // maxHits 3 leaves room for 3 and maxHits 20 for 8.
    const std::size_t room = maxHits < 1 ? 0 : std::min(hits.size(), static_cast<std::size_t>(maxHits));
    std::size_t stored = 0;
    for (std::int32_t t = 0; t < GetTriNum() && stored < room; ++t) {
        TVec3f c[3];
        if (!worldTriangle(t, c)) continue;
        prepare(c);
        if (math::PlaneIntersectLine(start, end, hits[stored])) ++stored;
    }
    return static_cast<std::int32_t>(stored);
}

// The first triangle, in index order, that passes `test`(t, corners); the test checks the box.
template <typename Test>
bool TMesh::firstHeight(Test test) const {
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(triMin_.size()); ++t) {
        TVec3f c[3];
        if (!worldTriangle(t, c)) continue;
        if (test(triMin_[static_cast<std::size_t>(t)], triMax_[static_cast<std::size_t>(t)], c)) return true;
    }
    return false;
}

bool TMesh::GetX(float& x, float y, float z) const {
    return firstHeight([&](const TVec3f& lo, const TVec3f& hi, const TVec3f (&c)[3]) {
        // x is the unknown, so the box can only rule out by y and z. Where surfaces lie over each
        // other, the triangle with the lower index answers, not the nearest.
        if (y < lo.y || y > hi.y || z < lo.z || z > hi.z) return false;
        prepare(c);
        return math::PlaneX(x, y, z);
    });
}

bool TMesh::GetY(float& y, float x, float z) const {
    return firstHeight([&](const TVec3f& lo, const TVec3f& hi, const TVec3f (&c)[3]) {
        if (x < lo.x || x > hi.x || z < lo.z || z > hi.z) return false;
        prepare(c);
        return math::PlaneY(y, x, z);
    });
}

bool TMesh::GetZ(float& z, float x, float y) const {
    return firstHeight([&](const TVec3f& lo, const TVec3f& hi, const TVec3f (&c)[3]) {
        if (x < lo.x || x > hi.x || y < lo.y || y > hi.y) return false;
        prepare(c);
        return math::PlaneZ(z, x, y);
    });
}

}  // namespace kx::mesh
