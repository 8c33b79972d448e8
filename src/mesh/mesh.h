// TMesh: the plain triangle mesh a scene object owns for collision queries and stencil shadow
// volumes, and that triangle meshes and bodies fill from their own geometry.
//
// Vertices are kept in object coordinates; Transform writes a world-space copy through the bound
// matrix (normally the owning object's GlobalMatrix) and TriMinMax the box of every world-space
// triangle, which the queries use to reject most triangles before a plane test. CreateShadowInfo
// adds per-triangle planes and edge neighbours, from which each shadow cast finds the silhouette
// toward the light.
//
// Indexes are checked everywhere: setters ignore an index outside the arrays, and a triangle
// with a corner outside the vertex array (corners may be set before the vertices, and the vertex
// array may shrink later) takes part in no query, no box, no silhouette and no drawing. Derived
// arrays whose size no longer matches the counts are treated as absent: the queries skip
// triangles without a box, and the shadow casts build the shadow information again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/byte_stream.h"
#include "core/object.h"
#include "math/types.h"

namespace kx::mesh {

using math::TMat4f;
using math::TTriIndices;
using math::TVec3f;

// Per-triangle shadow information.
struct ShadowRecord {
    // A x + B y + C z + D = 0 on the triangle's plane in object coordinates; (A, B, C) is
    // (P2 - P1) x (P3 - P1), not normalised.
    float a = 0, b = 0, c = 0, d = 0;
    // For edge k (corner k to corner k + 1 mod 3): the 1-based index of the triangle sharing it,
    // 0 when none.
    std::int32_t neighbour[3] = {0, 0, 0};
    TVec3f normal{};  // unit normal, written only by ComputeShadowPlaneNorm
    bool facing = false;  // result of the last facing test
};

// One vertex pushed away from the light by the shadow length, cached per cast.
struct Extrusion {
    TVec3f position{};
    bool done = false;
};

class TMesh : public core::TObject {
  public:
    // Bound to a matrix that outlives the mesh (its owner's GlobalMatrix); null means identity.
    explicit TMesh(const TMat4f* matrix = nullptr);
    // Bound to its own copy of the matrix (meshes a script creates: their matrix lives nowhere
    // else that would outlive the mesh).
    explicit TMesh(const TMat4f& matrix);
    // The first counts of the given arrays, copied. Throws std::invalid_argument when a count is
    // negative or larger than its array.
    TMesh(const TMat4f& matrix, std::int32_t vertexCount, std::int32_t triangleCount,
          std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles);
    ~TMesh() override;

    // ---- the bound matrix -------------------------------------------------------------------
    void bindMatrix(const TMat4f* matrix);
    void bindOwnMatrix(const TMat4f& matrix);
    const TMat4f& matrix() const;
    void GetMatrix(TMat4f& m) const { m = matrix(); }

    // The one place that holds this mesh as its own (an object's mesh field): emptied when the
    // mesh is destroyed, so freeing a mesh a script obtained never leaves its owner pointing at it.
    void setHolder(TMesh** holder) { holder_ = holder; }

    // ---- geometry ---------------------------------------------------------------------------
    std::int32_t GetVertNum() const { return static_cast<std::int32_t>(vertices_.size()); }
    std::int32_t GetTriNum() const { return static_cast<std::int32_t>(triangles_.size()); }
    std::span<TVec3f> vertices() { return vertices_; }
    std::span<const TVec3f> vertices() const { return vertices_; }
    std::span<TTriIndices> triangles() { return triangles_; }
    std::span<const TTriIndices> triangles() const { return triangles_; }
    std::span<const TVec3f> transformed() const { return transformed_; }
    std::span<const TVec3f> triMin() const { return triMin_; }
    std::span<const TVec3f> triMax() const { return triMax_; }
    // Whether every corner of triangle t names a vertex.
    bool validTriangle(std::int32_t t) const;

    // Resize, keeping existing entries; a negative count does nothing.
    void CreateVertices(std::int32_t count);
    void CreateTriangles(std::int32_t count);
    void SetVert(std::int32_t index, float x, float y, float z);
    void SetVertv(std::int32_t index, const TVec3f& v) { SetVert(index, v.x, v.y, v.z); }
    void SetTri(std::int32_t index, std::int32_t a, std::int32_t b, std::int32_t c);
    void SetTriv(std::int32_t index, const TTriIndices& t) { SetTri(index, t[0], t[1], t[2]); }
    // The first vertex within 0.001 of V on every axis, else V appended; its index.
    std::int32_t VertIndex(const TVec3f& v);
    void NextTri(std::int32_t a, std::int32_t b, std::int32_t c);
    // The first vertex equal to V by veq, -1 when none.
    std::int32_t VecIndex(const TVec3f& v) const;
    // Collapses the shortest edge into its midpoint and drops the triangles that degenerate.
    void RemoveVertex();
    // An owned copy of the geometry and the world-space arrays, bound to `matrix`; no shadow data.
    std::unique_ptr<TMesh> Clone(const TMat4f* matrix) const;

    // ---- world space and queries (mesh_queries.cpp) -----------------------------------------
    void Transform();
    void TriMinMax();
    bool QuickCollision(const TMesh& other) const;
    bool Collision(const TMesh& other, TVec3f& point) const;
    bool SphereCollision(const TVec3f& centre, float radius) const;
    // Stores at most min(maxHits, hits.size()) crossings, none when maxHits is below 1.
    std::int32_t LineCollision(const TVec3f& start, const TVec3f& end, std::span<TVec3f> hits,
                               std::int32_t maxHits) const;
    bool GetX(float& x, float y, float z) const;
    bool GetY(float& y, float x, float z) const;
    bool GetZ(float& z, float x, float y) const;

    // ---- shadows (mesh_shadow.cpp) ----------------------------------------------------------
    void CreateShadowInfo();
    bool hasShadowInfo() const;
    void ComputeShadowPlaneEq();
    void ComputeShadowPlaneNorm();
    // Depth-pass volume without caps, and the capped depth-fail volume, into the stencil buffer.
    // Light is in eye coordinates; the owner's model-view matrix must be loaded. Both build the
    // shadow information first when it is missing or out of date.
    void CastFastShadow(const TVec3f& light, std::uint8_t flag);
    void CastShadow(const TVec3f& light, std::uint8_t flag);
    std::span<const ShadowRecord> shadowInfo() const { return shadowInfo_; }
    // Vertex pairs of the silhouette of the last cast.
    std::span<const std::int32_t> edgeList() const { return {edgeList_.data(), edgeCount_}; }
    std::int32_t EdgeCount() const { return static_cast<std::int32_t>(edgeCount_); }

    // ---- stream record (mesh_stream.cpp) ----------------------------------------------------
    void WriteToStream(core::ByteWriter& out) const;
    // Replaces the geometry with the record's. A malformed record (short, a count that does not
    // fit, a corner outside the vertices) throws core::StreamError and leaves the mesh unchanged.
    void ReadFromStream(core::ByteReader& in);

    // The owner's centre in eye coordinates, written by the renderer's shadow pass.
    TVec3f EyeCentre{};

  private:
    // The world-space corners of triangle t; false when it has none (bad corner, not transformed).
    bool worldTriangle(std::int32_t t, TVec3f (&corner)[3]) const;
    bool hasBox(std::int32_t t) const { return static_cast<std::size_t>(t) < triMin_.size(); }
    template <typename Test>
    bool firstHeight(Test test) const;
    void ensureShadowInfo();
    TVec3f objectSpaceLight(const TVec3f& eyeLight) const;
    void markFacing(const TVec3f& light, bool planeCountsAsFacing);
    void findSilhouette();
    const TVec3f& extruded(std::int32_t v, const TVec3f& light);
    void drawSideQuads(const TVec3f& light);
    void drawCaps(const TVec3f& light, bool withFrontCap);
    void drawOwnFaces() const;
    void replaceGeometry(std::vector<TVec3f> vertices, std::vector<TTriIndices> triangles);

    std::vector<TVec3f> vertices_;
    std::vector<TTriIndices> triangles_;
    std::vector<TVec3f> transformed_;
    std::vector<TVec3f> triMin_, triMax_;
    std::vector<ShadowRecord> shadowInfo_;
    std::vector<std::int32_t> edgeList_;
    std::vector<Extrusion> extrusion_;
    std::size_t edgeCount_ = 0;

    const TMat4f* matrix_ = nullptr;
    std::unique_ptr<TMat4f> ownMatrix_;
    TMesh** holder_ = nullptr;
};

}  // namespace kx::mesh
