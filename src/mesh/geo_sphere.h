// TGeoSphere: a geodesic unit sphere, the icosahedron with every face subdivided Depth times
// (each triangle into four, the new corners pushed out onto the sphere), together with the tree
// of that subdivision, which lets a ray find its triangle in Depth + 1 steps instead of testing
// every triangle.
//
// Vertices are unit vectors without duplicates, numbered in the order they are first used; the
// vertices of one icosahedron face that were new while it was subdivided form one range. The
// triangles wind counter-clockwise seen from outside. Each face's tree has its root in the face
// record; all other nodes are in one array, and a node's corners are the corners of its triangle
// in the order the subdivision saw them.
//
// Depth-n spheres have 20 * 4^n triangles and 10 * 4^n + 2 vertices, so only small depths are
// practical: 0 to kMaxDepth are made, others refused. Spheres for the evaluator spheres come from
// one process-wide cache that builds each depth once, on first request, and keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "math/types.h"

namespace kx::mesh {

using math::TTriIndices;
using math::TVec3f;

struct TGeoNode {
    std::array<std::int32_t, 3> Corner{-1, -1, -1};     // vertex indices of the node's triangle
    std::array<std::int32_t, 4> Child{-1, -1, -1, -1};  // indices into Nodes; -1 none

    bool isLeaf() const { return Child[0] < 0; }
};

struct TGeoFace {
    std::int32_t FirstVertex = 0;  // the range of vertices made while subdividing this face
    std::int32_t LastVertex = -1;
    TGeoNode Root;
};

class TGeoSphere : public core::TObject {
  public:
    static constexpr std::int32_t kMaxDepth = 7;
    static constexpr std::size_t kFaceCount = 20;

    static bool validDepth(std::int32_t depth) { return depth >= 0 && depth <= kMaxDepth; }

    // Throws std::invalid_argument for a depth outside 0 .. kMaxDepth.
    explicit TGeoSphere(std::int32_t depth);

    std::int32_t depth() const { return depth_; }
    std::int32_t VertexCount() const { return static_cast<std::int32_t>(vertices_.size()); }
    std::int32_t TriangleCount() const { return static_cast<std::int32_t>(triangles_.size()); }
    std::int32_t NodeCount() const { return static_cast<std::int32_t>(nodes_.size()); }
    const std::vector<TVec3f>& Vertices() const { return vertices_; }
    const std::vector<TTriIndices>& Triangles() const { return triangles_; }
    const std::array<TGeoFace, kFaceCount>& Faces() const { return faces_; }
    const std::vector<TGeoNode>& Nodes() const { return nodes_; }

  private:
    friend class GeoSphereBuilder;

    std::int32_t depth_;
    std::vector<TVec3f> vertices_;
    std::vector<TTriIndices> triangles_;
    std::array<TGeoFace, kFaceCount> faces_{};
    std::vector<TGeoNode> nodes_;
};

// The cached sphere of that depth, built on first request and kept for the life of the process;
// null for a depth outside 0 .. kMaxDepth.
const TGeoSphere* cachedGeoSphere(std::int32_t depth);

}  // namespace kx::mesh
