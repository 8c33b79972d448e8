// TSkinMesh: a triangle mesh whose vertices follow the joints of the object's skeleton. Every
// vertex is stored once, with its normal, in the frame of the joint it is attached to (or as it
// is, when attached to none); each step runs the joint animation and puts every vertex where its
// joint's current matrix takes it, the normals turned likewise, then the object's bounds from
// the skinned positions.
//
// SetupAnimations converts skin records given relative to the skeleton's origin into their
// joints' frames, through the joints' rest (bind) matrices: call it once, after the skin and the
// skeleton are complete. Object files store the records already in joint frames, so loading one
// skips that conversion. When it puts the joints parents first, the vertices follow their joints
// to their new indexes.
//
// Object-file record (WriteToStream / CreateByFile), packed, little-endian: the 64-byte header
// (tri_mesh.h); VertNum; TriNum and the triangles; the triangle lists; V skin records (Position
// and Normal, three float32 each, Joint int32: -1 or a joint of the skeleton); a normals flag (no
// data: the normals are skinned); the colours through the attribute sets (vertex_arrays.h); the
// joint-animation section.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/tri_mesh.h"

namespace kx::mesh {

// The skin records, one per vertex, kept as three parallel arrays (the skinning loop streams
// through them): the position and normal in the frame of the vertex's joint, and the joint
// (-1: attached to no joint).
struct TSkinVertices {
    std::vector<TVec3f> Positions;
    std::vector<TVec3f> Normals;
    std::vector<std::int32_t> Joints;

    // The records that are complete in all three arrays.
    std::size_t size() const;
    void add(const TVec3f& position, const TVec3f& normal, std::int32_t joint);
    void clear();
};

class TSkinMesh : public TTriMesh {
  public:
    TSkinVertices SkinVerts;

    // dest's skin records become a copy of these.
    void CopySMData(TSkinMesh* dest) const;

    void SetupAnimations() override;
    void Animate(std::int32_t anim, std::int32_t delta) override;
    void WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base = 0) const override;

    // Positions and normals from the joints' current matrices, and the object's bounds.
    void skin();

  protected:
    void readObjectRecord(core::ByteReader& in) override;
    void finishLoading() override;

  private:
    bool loading_ = false;  // set while a loaded file's SetupAnimations runs
    std::vector<TMat4f> matrices_;  // the joints' current matrices, side by side, during a step
};

}  // namespace kx::mesh
