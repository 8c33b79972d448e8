#include "mesh/geo_sphere.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "math/vector.h"
#include "mesh/progress_hook.h"

namespace kx::mesh {

namespace {

constexpr float kA = 0.525731086730957f;
constexpr float kB = 0.8506507873535156f;

constexpr TVec3f kIcosahedronVertices[12] = {
    {-kA, 0, kB}, {kA, 0, kB},   {-kA, 0, -kB}, {kA, 0, -kB}, {0, kB, kA},  {0, kB, -kA},
    {0, -kB, kA}, {0, -kB, -kA}, {kB, kA, 0},   {-kB, kA, 0}, {kB, -kA, 0}, {-kB, -kA, 0},
};

constexpr std::int32_t kIcosahedronFaces[20][3] = {
    {0, 4, 1}, {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8}, {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
};

// Vertices are merged when all three coordinates are bitwise equal; they are found through
// buckets keyed by z.
constexpr std::size_t kBuckets = 4100;
constexpr std::int32_t kProgressStep = 256;

std::size_t bucketOf(float z) {
    const long key = std::lround(z * 2048.0f) + 2048;
    return static_cast<std::size_t>(std::clamp<long>(key, 0, kBuckets - 1));
}

bool bitwiseEqual(const TVec3f& a, const TVec3f& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TVec3f unitSum(const TVec3f& a, const TVec3f& b) {
    return math::VectorNormalizeVec(math::VectorAdd(a, b));
}

std::int32_t powerOfFour(std::int32_t n) {
    return std::int32_t{1} << (2 * n);
}

}  // namespace

// Fills a sphere: merges vertices, subdivides the faces and records the trees.
class GeoSphereBuilder {
  public:
    explicit GeoSphereBuilder(TGeoSphere& sphere) : sphere_(sphere), buckets_(kBuckets) {
        const std::int32_t leaves = 20 * powerOfFour(sphere.depth_);
        sphere_.vertices_.reserve(static_cast<std::size_t>(3 * leaves));
        sphere_.triangles_.reserve(static_cast<std::size_t>(leaves));
        // 20 (4 + 16 + ... + 4^depth) nodes below the roots.
        sphere_.nodes_.reserve(static_cast<std::size_t>(20 * (powerOfFour(sphere.depth_ + 1) - 4) / 3));
    }

    void build() {
        const std::int32_t leaves = 20 * powerOfFour(sphere_.depth_);
        for (std::size_t f = 0; f < TGeoSphere::kFaceCount; ++f) {
            TGeoFace& face = sphere_.faces_[f];
            const std::int32_t* corner = kIcosahedronFaces[f];
            face.FirstVertex = sphere_.VertexCount();
            subdivide(kIcosahedronVertices[corner[0]], kIcosahedronVertices[corner[1]],
                      kIcosahedronVertices[corner[2]], sphere_.depth_, face.Root, leaves);
            face.LastVertex = sphere_.VertexCount() - 1;
        }
        // Subdivision keeps the icosahedron's order, which winds inwards; node corners keep it.
        for (TTriIndices& t : sphere_.triangles_)
            std::swap(t[0], t[2]);
        sphere_.vertices_.shrink_to_fit();
        reportProgress(0, 0, 0, "");
    }

  private:
    std::int32_t addVertex(const TVec3f& v) {
        std::vector<std::int32_t>& bucket = buckets_[bucketOf(v.z)];
        for (std::int32_t index : bucket)
            if (bitwiseEqual(sphere_.vertices_[static_cast<std::size_t>(index)], v)) return index;
        const std::int32_t index = sphere_.VertexCount();
        sphere_.vertices_.push_back(v);
        bucket.push_back(index);
        return index;
    }

    // Subdivides triangle ABC n more times under `node`; answers the index of A, the first vertex
    // of the first triangle made under it. The node array has room for every node from the start,
    // so references into it stay valid while children are appended.
    std::int32_t subdivide(const TVec3f& a, const TVec3f& b, const TVec3f& c, std::int32_t n, TGeoNode& node,
                           std::int32_t leaves) {
        if (n == 0) return addLeaf(a, b, c, node, leaves);
        const TVec3f d = unitSum(a, b), e = unitSum(b, c), f = unitSum(c, a);
        const std::int32_t first = sphere_.NodeCount();
        for (std::int32_t k = 0; k < 4; ++k) {
            node.Child[static_cast<std::size_t>(k)] = first + k;
            sphere_.nodes_.emplace_back();
        }
        auto child = [this, first](std::int32_t k) -> TGeoNode& {
            return sphere_.nodes_[static_cast<std::size_t>(first + k)];
        };
        node.Corner[0] = subdivide(a, d, f, n - 1, child(0), leaves);
        node.Corner[1] = subdivide(b, e, d, n - 1, child(1), leaves);
        node.Corner[2] = subdivide(c, f, e, n - 1, child(2), leaves);
        subdivide(d, e, f, n - 1, child(3), leaves);
        return node.Corner[0];
    }

    std::int32_t addLeaf(const TVec3f& a, const TVec3f& b, const TVec3f& c, TGeoNode& node,
                         std::int32_t leaves) {
        const std::int32_t ia = addVertex(a), ib = addVertex(b), ic = addVertex(c);
        sphere_.triangles_.push_back({{ia, ib, ic}});
        node.Corner = {ia, ib, ic};
        if (sphere_.TriangleCount() % kProgressStep == 0)
            reportProgress(0, leaves, sphere_.TriangleCount(), "subdividing...");
        return ia;
    }

    TGeoSphere& sphere_;
    std::vector<std::vector<std::int32_t>> buckets_;
};

TGeoSphere::TGeoSphere(std::int32_t depth) : depth_(depth) {
    if (!validDepth(depth))
        throw std::invalid_argument("geodesic sphere depth " + std::to_string(depth) + " is outside 0 to " +
                                    std::to_string(kMaxDepth));
    GeoSphereBuilder(*this).build();
}

const TGeoSphere* cachedGeoSphere(std::int32_t depth) {
    if (!TGeoSphere::validDepth(depth)) return nullptr;
    // Never destroyed: the spheres live as long as the process, beyond every static they use.
    static auto* const cache = new std::array<std::unique_ptr<TGeoSphere>, TGeoSphere::kMaxDepth + 1>();
    std::unique_ptr<TGeoSphere>& entry = (*cache)[static_cast<std::size_t>(depth)];
    if (!entry) entry = std::make_unique<TGeoSphere>(depth);
    return entry.get();
}

}  // namespace kx::mesh
