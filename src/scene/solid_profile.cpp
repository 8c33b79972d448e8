/*
 * Generates round surfaces in two stages: ProfilePoints turns an arc into (r, z) rings, and
 * RevolveProfile carries such rings, from there or from elsewhere, around the Z axis into a
 * TPolyLists. Revolution tabulates the sines and cosines of the longitudes once and then yields a
 * vertex for any (ring, step) pair. SignedPower shapes both stages, so an exponent other than 1
 * bends the arc or the sweep. The order in which strips and their vertices are emitted is relied
 * on by the pipe and toroid code, which index into them.
 */
#include "scene/solid_profile.h"

#include <cmath>

#include "math/vector.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

using math::TTexCoord4f;
using math::TVec2f;
using math::TVec3f;

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct RingVertex {
    TVec3f position;
    TTexCoord4f texCoord;
};

void addVertex(TPolyLists& lists, const RingVertex& v, const TVec3f& normal) {
    lists.NextVertexv(v.position);
    lists.VertexNormalv(normal);
    lists.VertexTexCoordv(v.texCoord);
}

// The vertices of a surface of revolution: ring i at longitude step k.
class Revolution {
  public:
    // Keeps a view of the rings, not a copy, so they must outlive this object. count must be at
    // least 1, as it divides here and in at().
    Revolution(std::span<const TVec2f> rings, std::int32_t count, std::int32_t n,
               const RevolveOptions& options)
        : rings_(rings), count_(count), n_(n) {
        for (std::int32_t k = 0; k <= count; ++k) {
            const double phi =
                (options.start + options.sweep * static_cast<float>(k) / static_cast<float>(count)) *
                kRadiansPerDegree;
            // A quarter turn lands exactly on its axis: at 90 degrees the cosine comes out as a
            // tiny non-zero number, which SignedPower turns into 0.
            sines_.push_back(SignedPower(options.exponent, static_cast<float>(std::sin(phi))));
            cosines_.push_back(SignedPower(options.exponent, static_cast<float>(std::cos(phi))));
        }
    }

    // Steps 0 and count of a full turn share a position but have texture t = 0 and 1, so the seam
    // needs both vertices.
    RingVertex at(std::int32_t ring, std::int32_t k) const {
        const TVec2f p = rings_[static_cast<std::size_t>(ring)];
        const auto kk = static_cast<std::size_t>(k);
        return {{p.x * sines_[kk], p.x * cosines_[kk], p.y},
                {static_cast<float>(ring) / static_cast<float>(n_),
                 static_cast<float>(k) / static_cast<float>(count_), 0, 1}};
    }

    // The point on the axis beside a ring vertex; its texture t is 0.5.
    static RingVertex axisPoint(const RingVertex& v) {
        return {{0, 0, v.position.z}, {v.texCoord.s, 0.5f, v.texCoord.r, v.texCoord.q}};
    }

  private:
    std::span<const TVec2f> rings_;
    std::int32_t count_, n_;
    std::vector<float> sines_, cosines_;
};

// A strip of ring vertices each followed by its axis point, all with the normal of the strip's
// vertices 0, 3 and 2.
void addCutStrip(TPolyLists& lists, const std::vector<RingVertex>& ringVertices) {
    std::vector<RingVertex> strip;
    for (const RingVertex& v : ringVertices) {
        strip.push_back(v);
        strip.push_back(Revolution::axisPoint(v));
    }
    // When the first ring vertex is a pole, vertices 0 and 1 coincide and would span no triangle
    // with vertex 2; vertex 3 avoids that. One normal serves the whole strip because it lies in a
    // plane through the Z axis. At least two ring vertices are needed.
    const TVec3f normal = math::TriNormal(strip[0].position, strip[3].position, strip[2].position);
    lists.NextPoly(kQuadStrip, static_cast<std::int32_t>(strip.size()));
    for (const RingVertex& v : strip)
        addVertex(lists, v, normal);
}

void addCap(TPolyLists& lists, const RingVertex& centre, const std::vector<RingVertex>& rim,
            const TVec3f& normal) {
    lists.NextPoly(kTriangleFan, static_cast<std::int32_t>(rim.size()) + 1);
    addVertex(lists, centre, normal);
    for (const RingVertex& v : rim)
        addVertex(lists, v, normal);
}

}  // namespace

float SignedPower(float e, float v) {
    // The test comes before the power, since pow(0, 0) is 1 and would push a pole off the axis at
    // exponent 0. Otherwise the sign survives: SignedPower(2, -0.5) is -0.25.
    if (std::fabs(v) < 0.00001f) return 0;
    const float magnitude = std::pow(std::fabs(v), e);
    return v < 0 ? -magnitude : magnitude;
}

std::vector<TVec2f> ProfilePoints(std::int32_t n, float rad, float start, float end, float e) {
    std::vector<TVec2f> points;
    for (std::int32_t i = 0; i <= n; ++i) {
        // n = 0 yields just the start point instead of dividing by zero. For rad 1, angles 0 to
        // 180 and n = 2 the points are (0, 1), (1, 0) and (0, -1).
        const float along = n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
        const double theta = (start + (end - start) * along) * kRadiansPerDegree;
        points.push_back({rad * SignedPower(e, static_cast<float>(std::sin(theta))),
                          rad * SignedPower(e, static_cast<float>(std::cos(theta)))});
    }
    return points;
}

void RevolveProfile(TPolyLists& lists, std::span<const TVec2f> rings, std::int32_t count, std::int32_t n,
                    const RevolveOptions& options) {
    // n is tested before it is cast, so a negative value cannot wrap to a huge size.
    if (count < 1 || n < 1 || rings.size() < static_cast<std::size_t>(n) + 1) return;
    const Revolution revolution(rings, count, n, options);

    for (std::int32_t i = 0; i < n; ++i) {
        lists.NextPoly(kQuadStrip, 2 * count + 2);
        // Vertex 2 · (count - k) is ring i at step k and the next one is ring i + 1. The normal
        // points away from the origin, which is exact only for a sphere centred there; callers
        // with other shapes recompute it.
        for (std::int32_t k = count; k >= 0; --k) {
            for (const RingVertex& v : {revolution.at(i, k), revolution.at(i + 1, k)})
                addVertex(lists, v, math::VectorNormalizeVec(v.position));
        }
    }
    if (options.close) {
        std::vector<RingVertex> end, start;
        for (std::int32_t i = 0; i <= n; ++i)
            end.push_back(revolution.at(i, count));
        // The start face walks the rings the opposite way to the end face, so that the two turn
        // away from each other.
        for (std::int32_t i = n; i >= 0; --i)
            start.push_back(revolution.at(i, 0));
        addCutStrip(lists, end);
        addCutStrip(lists, start);
    }
    if (options.bottom) {
        std::vector<RingVertex> rim;
        for (std::int32_t k = 0; k <= count; ++k)
            rim.push_back(revolution.at(n, k));
        addCap(lists, Revolution::axisPoint(revolution.at(n, count)), rim, {0, 0, -1});
    }
    if (options.top) {
        std::vector<RingVertex> rim;
        // Runs against the bottom rim's direction so that the fan faces +Z for a positive sweep.
        // Ring 0 is taken to be the upper one.
        for (std::int32_t k = count; k >= 0; --k)
            rim.push_back(revolution.at(0, k));
        addCap(lists, Revolution::axisPoint(revolution.at(0, count)), rim, {0, 0, 1});
    }
}

}  // namespace kx::scene
