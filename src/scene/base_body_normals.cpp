// Normal generation of TBaseBody: normalised, flat (per primitive face), smooth (per position,
// over the faces of every primitive), spherical (away from the centre of the positions), and
// inverted. Each finishes with RemoveUnusedNormals.
#include <cmath>

#include "math/compare.h"
#include "math/vector.h"
#include "scene/base_body.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

using math::TriNormal;
using math::VectorAdd;
using math::VectorDist;
using math::VectorSub;

namespace {

// Corners closer together than this distance count as one point when quad strip faces are formed.
constexpr float kCoincident = 1.0f / 256;

// The vertex must lie within the sums, as there is no range check here.
void addTo(std::vector<TVec3f>& sums, std::int32_t vertex, const TVec3f& n) {
    TVec3f& s = sums[static_cast<std::size_t>(vertex)];
    s = VectorAdd(s, n);
}

// Adds a face normal to `count` consecutive vertices from `first`.
void addFace(std::vector<TVec3f>& sums, std::int32_t first, std::int32_t count, const TVec3f& face) {
    for (std::int32_t j = first; j < first + count; ++j)
        addTo(sums, j, face);
}

// Groups of `size` consecutive vertices, each with the normal of its first three.
void groupNormals(const std::vector<TVec3f>& P, std::vector<TVec3f>& sums, std::int32_t size) {
    const auto n = static_cast<std::int32_t>(P.size());
    // An incomplete last group is skipped and its vertices keep a zero sum: with 7 vertices in
    // threes, vertex 6 gets nothing. The size must be at least 3, because three corners are read.
    for (std::int32_t k = 0; k + size <= n; k += size)
        addFace(sums, k, size,
                TriNormal(P[static_cast<std::size_t>(k)], P[static_cast<std::size_t>(k + 1)],
                          P[static_cast<std::size_t>(k + 2)]));
}

void quadStripNormals(const std::vector<TVec3f>& P, std::vector<TVec3f>& sums, bool mergeClosingPair) {
    const auto n = static_cast<std::int32_t>(P.size());
    auto at = [&](std::int32_t i) { return P[static_cast<std::size_t>(i)]; };
    // Each step takes the quad of vertices i - 2 to i + 1. Six vertices give quads 0 to 3 and 2 to
    // 5, so vertices 2 and 3 collect both normals, while an odd last vertex is in no quad.
    for (std::int32_t i = 2; i + 1 < n; i += 2) {
        TVec3f a = at(i - 2), b = at(i - 1), c = at(i + 1);
        // A collapsed edge (a pole) takes the face from the other corners.
        if (VectorDist(a, b) >= kCoincident) {
            // The third corner coincides with one of the first two, so the remaining corner
            // replaces it. Each choice of three corners goes round the quad in the same direction,
            // which keeps the normal on the same side.
            if (VectorDist(b, c) < kCoincident || VectorDist(c, a) < kCoincident) c = at(i);
        } else {
            b = at(i + 1);
            c = at(i);
        }
        addFace(sums, i - 2, 4, TriNormal(a, b, c));
    }
    if (!mergeClosingPair || n < 4) return;
    // A strip that closes onto itself shares the normals of its first and last pair.
    for (const std::int32_t first : {1, 0}) {
        // Vertex 1 is compared with the last vertex and vertex 0 with the one before it. Each is
        // merged on its own, so a strip may close at one side only.
        const std::int32_t last = n - 2 + first;
        if (VectorDist(at(first), at(last)) >= kCoincident) continue;
        const TVec3f sum =
            VectorAdd(sums[static_cast<std::size_t>(first)], sums[static_cast<std::size_t>(last)]);
        sums[static_cast<std::size_t>(first)] = sums[static_cast<std::size_t>(last)] = sum;
    }
}

// The sum of the face normals at every vertex of a primitive, by the rules of its mode.
std::vector<TVec3f> faceNormalSums(std::int32_t mode, const std::vector<TVec3f>& P, bool mergeClosingPair) {
    const auto n = static_cast<std::int32_t>(P.size());
    std::vector<TVec3f> sums(P.size(), TVec3f{0, 0, 0});
    auto at = [&](std::int32_t i) { return P[static_cast<std::size_t>(i)]; };
    switch (mode) {
        case kTriangles:
            groupNormals(P, sums, 3);
            break;
        case kTriangleStrip:
            for (std::int32_t t = 0; t + 2 < n; ++t) {
                // Odd triangles swap their first two corners, since the winding alternates along a
                // strip: triangle 1 is read as 2, 1, 3. Without this, neighbouring normals would
                // point opposite ways and cancel in the sums.
                const TVec3f p0 = at(t % 2 == 0 ? t : t + 1), p1 = at(t % 2 == 0 ? t + 1 : t), p2 = at(t + 2);
                const bool degenerate = math::veq(p0, p1) || math::veq(p1, p2) || math::veq(p0, p2);
                // Strips often repeat vertices to join pieces. Such a triangle has no area and
                // hence no direction, so it adds nothing.
                addFace(sums, t, 3, degenerate ? TVec3f{0, 0, 0} : TriNormal(p0, p1, p2));
            }
            break;
        case kTriangleFan:
            for (std::int32_t i = 2; i < n; ++i)
                addFace(sums, i - 2, 3, TriNormal(at(0), at(i - 1), at(i)));
            break;
        case kQuads:
            groupNormals(P, sums, 4);
            break;
        case kQuadStrip:
            quadStripNormals(P, sums, mergeClosingPair);
            break;
        case kPolygon:
            // The whole polygon is one group that takes the normal of its first three vertices.
            // The check also keeps out an empty polygon, whose group size of 0 would never advance
            // the loop.
            if (n >= 3) groupNormals(P, sums, n);
            break;
        // Modes without faces leave all sums at zero.
        default:
            break;
    }
    return sums;
}

}  // namespace

// Normalises entries in place instead of entering new ones, so an entry shared with a primitive
// outside the range changes there too.
void TBaseBody::PrimitiveComputeStandardNormalVectors(std::int32_t prim) {
    ComponentPool& norms = pool(kNormalChannel);
    // Flags entries already handled, since many vertices may share one. The size stays right
    // because the loop adds no entries.
    std::vector<bool> done(static_cast<std::size_t>(norms.size()), false);
    std::vector<float>& values = norms.edit();
    forRange(prim, [&](Primitive& p) {
        if (!p.has(kNormalChannel)) return;
        for (const std::int32_t i : p.list(kNormalChannel)) {
            if (!norms.contains(i) || done[static_cast<std::size_t>(i)]) continue;
            done[static_cast<std::size_t>(i)] = true;
            TVec3f n = norms.get<TVec3f>(i);
            math::VectorNormalize(n);
            // Normals lie three floats apart in the pool, so entry 2 starts at float 6.
            std::memcpy(values.data() + 3 * static_cast<std::size_t>(i), &n, sizeof n);
        }
    });
    RemoveUnusedNormals();
}

void TBaseBody::PrimitiveComputeFlatNormalVectors(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) {
        // Faces are summed within this primitive alone, so separate triangles keep separate
        // normals while strip vertices blend theirs. The closing pair of a quad strip is merged by
        // distance, since nothing here joins vertices by position.
        const std::vector<TVec3f> sums = faceNormalSums(p.Mode, primitivePositions(p), true);
        std::vector<std::int32_t>& normals = p.list(kNormalChannel);
        normals.resize(static_cast<std::size_t>(p.VertexCount));
        for (std::size_t j = 0; j < sums.size(); ++j)
            normals[j] = NormIndex(sums[j]);
    });
    RemoveUnusedNormals();
}

void TBaseBody::PrimitiveComputeSmoothNormalVectors(std::int32_t prim) {
    std::vector<TVec3f> sums(static_cast<std::size_t>(GetVertNum()), TVec3f{0, 0, 0});
    // All primitives contribute, even when a single one is to receive normals, so its edges match
    // the neighbours that share its positions.
    for (const Primitive& p : Primitives) {
        if (!p.has(kPositionChannel)) continue;
        // The closing pair is not merged here: when both ends use the same position index, the
        // sums below already join them, and merging first would count those faces twice.
        const std::vector<TVec3f> faces = faceNormalSums(p.Mode, primitivePositions(p), false);
        for (std::int32_t j = 0; j < p.VertexCount; ++j) {
            const std::int32_t v = p.VertIdx()[static_cast<std::size_t>(j)];
            if (verts().contains(v)) addTo(sums, v, faces[static_cast<std::size_t>(j)]);
        }
    }
    forRange(prim, [&](Primitive& p) {
        std::vector<std::int32_t>& normals = p.list(kNormalChannel);
        normals.resize(static_cast<std::size_t>(p.VertexCount));
        for (std::int32_t j = 0; j < p.VertexCount; ++j) {
            const std::int32_t v = indexOf(p, kPositionChannel, j);
            // A vertex without a valid position gets a zero normal, so the list still has one
            // index per vertex.
            normals[static_cast<std::size_t>(j)] =
                NormIndex(verts().contains(v) ? sums[static_cast<std::size_t>(v)] : TVec3f{0, 0, 0});
        }
    });
    RemoveUnusedNormals();
}

void TBaseBody::PrimitiveComputeSphericNormalVectors(std::int32_t prim) {
    // The centre is the average of the whole position pool, whichever primitives are chosen. For
    // positions (0, 0, 0) and (2, 0, 0) it is (1, 0, 0), and a vertex at the second gets the
    // direction (1, 0, 0).
    TVec3f centre{0, 0, 0};
    for (std::int32_t i = 0; i < GetVertNum(); ++i)
        centre = VectorAdd(centre, verts().get<TVec3f>(i));
    // The check avoids dividing by zero in a body without positions.
    if (GetVertNum() > 0) centre = math::VectorScale(centre, 1.0f / static_cast<float>(GetVertNum()));
    forRange(prim, [&](Primitive& p) {
        const std::vector<TVec3f> positions = primitivePositions(p);
        std::vector<std::int32_t>& normals = p.list(kNormalChannel);
        normals.resize(static_cast<std::size_t>(p.VertexCount));
        for (std::size_t j = 0; j < positions.size(); ++j)
            normals[j] = NormIndex(VectorSub(positions[j], centre));
    });
    RemoveUnusedNormals();
}

void TBaseBody::PrimitiveInvertNormalVectors(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) {
        if (!p.has(kNormalChannel)) return;
        for (std::int32_t& i : p.list(kNormalChannel)) {
            if (!pool(kNormalChannel).contains(i)) continue;
            // Negates a copy and points the vertex at the index NormIndex returns for it. Negating
            // the entry in place would flip it again for each further vertex that shares it.
            TVec3f n = pool(kNormalChannel).get<TVec3f>(i);
            math::VectorNeg(n);
            i = NormIndex(n);
        }
    });
    RemoveUnusedNormals();
}

}  // namespace kx::scene
