// TEvaluatorSphere: a triangle mesh made from a cached geodesic sphere (TGeoSphere) scaled to a
// radius, drawn in groups of triangles that are culled one by one, and able to find the surface
// point in a given direction by walking the geosphere's subdivision tree.
//
// Use: BuildGeoSphere (the geosphere's vertices and triangles, the unit sphere), then
// BuildEvaluatorSphere (positions at the radius, displaced per vertex by Moves, and smooth
// normals), then Compile (the groups' bounds and, with UseLists, one display list per group).
//
// Groups: the triangles are cut into GroupCount runs of TriNum div GroupCount triangles; the
// last group also takes the TriNum mod GroupCount triangles left over, so every triangle is
// drawn. A group count below one is refused.
//
// The mesh's triangles are a copy of the geosphere's (the cache keeps its own). Scripts can edit
// the mesh behind the sphere's back: triangles whose corners name no vertex are left out of the
// lists, the drawing and the ray search, and BuildEvaluatorSphere does nothing unless the mesh
// still has the geosphere's vertex count.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/geo_sphere.h"
#include "mesh/tri_mesh.h"

namespace kx::mesh {

struct TSphereGroup {
    TVec3f Centre{0, 0, 0};  // bounding sphere of the group's corners, in object coordinates
    float Radius = 0;
    std::int32_t First = 0;  // the group's triangles
    std::int32_t Count = 0;
};

class TEvaluatorSphere : public TTriMesh {
  public:
    // One group per triangle of the deepest geosphere.
    static constexpr std::int32_t kMaxGroups = 20 << (2 * TGeoSphere::kMaxDepth);

    // With UseLists a block of GroupCount display lists. Throws std::invalid_argument for a group
    // count outside 1 .. kMaxGroups.
    TEvaluatorSphere(std::int32_t groupCount, bool useLists);
    ~TEvaluatorSphere() override;

    // Takes the geosphere of that depth (built on first use); refused for a depth outside
    // 0 .. TGeoSphere::kMaxDepth. With normals, each vertex is its own normal.
    void BuildGeoSphere(std::int32_t depth, bool withNormals);
    // Vertex i := geosphere vertex i * (Moves[i] * MoveScale + BaseRadius) * Radius, and normals
    // averaged over the triangles around each vertex.
    virtual void BuildEvaluatorSphere();
    void ResetMoves();
    // The groups' bounds and lists, and the object's bounds from its farthest vertex.
    void Compile();
    // The point where the ray from the object's centre towards world point p leaves the surface,
    // in world coordinates. Nothing is written before BuildGeoSphere.
    void Evaluate(const TVec3f& p, TVec3f& out) const;

    void DrawObj() override;
    void RebuildGLObjects() override;

    std::int32_t Depth = 0;
    std::vector<std::int32_t> Moves;  // displacement steps per vertex; nothing sets them but 0
    float MoveScale = 0.0006f;        // radius change per step, relative to Radius
    float BaseRadius = 1.0f;          // radius factor of an undisplaced vertex
    float Radius = 100.0f;

    bool UseLists() const { return useLists_; }
    std::int32_t GroupCount() const { return static_cast<std::int32_t>(groups_.size()); }
    std::uint32_t GroupListBase() const { return listBase_; }
    const std::vector<TSphereGroup>& Groups() const { return groups_; }
    const TGeoSphere* geoSphere() const { return geo_; }

  private:
    void allocateLists();
    void measureGroup(TSphereGroup& group) const;
    // The group's triangles whose corners all name vertices, in runs of one glDrawElements each.
    void drawGroup(const TSphereGroup& group) const;
    bool rayHit(const TVec3f& end, const TGeoNode& node, TVec3f& out) const;

    bool useLists_;
    std::uint32_t listBase_ = 0;
    std::vector<TSphereGroup> groups_;
    const TGeoSphere* geo_ = nullptr;
    bool compiled_ = false;
};

}  // namespace kx::mesh
