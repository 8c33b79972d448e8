// TAniMesh: a triangle mesh that plays complete vertex frames. Each frame holds every vertex
// position (and, for all frames or none, every normal) with its precomputed bounds; each
// animation of the object has a frame-animation record of keys naming a frame and the time at
// which it is reached. A step runs the object's joint animation, advances the record's time
// (looping or stopping at the end, with its callbacks), blends linearly between the frames of the
// two keys around the time (or, during a cross-fade after ReplaceAnimation, from the frame shown
// before toward the new animation's first key) into the mesh's vertices and normals, and takes
// the object's bounds from the two frames' bounds.
//
// What the stepping rules leave open is decided so that every step shows a frame: an index that
// names no animation, negative included, and an animation without keys show frame 0; a looping
// animation whose length is zero or less stays at time 0. Keys may only name existing frames.
//
// Object-file record (WriteToStream / CreateByFile), packed, little-endian: the 64-byte header
// (tri_mesh.h); VertNum; TriNum and the triangles; the triangle lists; FrameCount; a frame-normals
// flag; FrameCount x V positions; when flagged FrameCount x V normals; the frames' boxes (all
// minima, then all maxima), centres and radii; per animation of the object KeyCount, the keys
// (Frame, Time) and a Loop byte; the colours through the attribute sets (vertex_arrays.h); the
// joint-animation section. Reading needs the skeleton first (the keys follow its animations), so
// a file without a joint section in its header can only hold meshes without animations. A record
// without frames may name at most 2^20 vertices (nothing else in it bounds their number).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/tri_mesh.h"

namespace kx::mesh {

// Called with the object and the animation index.
using FrameAnimationCallback = std::function<void(scene::TObj* obj, std::int32_t anim)>;

struct TFrameKey {
    std::int32_t Frame = 0;
    std::int32_t Time = 0;
};

struct TFrameAnimation {
    std::int32_t Time = 0;  // negative during a cross-fade
    std::int32_t Length = 0;
    std::vector<TFrameKey> Keys;  // ordered by time
    bool Loop = false;
    FrameAnimationCallback RunAnimationCallback;
    FrameAnimationCallback EndAnimationCallback;
};

struct TVertexFrame {
    std::vector<TVec3f> Verts;    // V positions
    std::vector<TVec3f> Normals;  // V normals when the mesh has frame normals
    TVec3f Min{}, Max{}, Cent{};  // box and bounding-sphere centre of the positions
    float BRad = 0;
};

class TAniMesh : public TTriMesh {
  public:
    std::vector<TVertexFrame> Frames;
    bool FrameNormals = false;
    std::vector<TFrameAnimation> FrameAnims;  // one per animation of the object
    std::int32_t CurrentFrame = 0;
    std::int32_t PreviousFrame = 0;

    std::int32_t FrameCount() const { return static_cast<std::int32_t>(Frames.size()); }

    // ---- script members ----------------------------------------------------------------------
    // Each frame's box and smallest enclosing sphere, then ComputeMinMax.
    void SetMinMax();
    // The object's bounds from the boxes and spheres of PreviousFrame and CurrentFrame.
    void ComputeMinMax();
    // Refused (false) for an animation without record, a key count below 0, a frame that does
    // not exist.
    bool CreateFrameAnimationData(std::int32_t anim, std::int32_t keyCount, bool loop);
    bool SetAnimationFrame(std::int32_t anim, std::int32_t key, std::int32_t frame, std::int32_t time);
    bool SetRunAnimationCallback(std::int32_t anim, FrameAnimationCallback callback);
    bool SetEndAnimationCallback(std::int32_t anim, FrameAnimationCallback callback);
    // Drops the triangles outside every list and then the vertices no triangle uses; the number
    // of vertices removed (ani_mesh_compact.cpp).
    std::int32_t CompactVertices();
    // Drops the frames no key names; the number removed.
    std::int32_t CompactFrames();
    void CopyAMData(TAniMesh* dest) const;

    // ---- the joint-animation slots -------------------------------------------------------------
    void CreateAnimations(std::int32_t count) override;
    void SetupAnimations() override;
    void Animate(std::int32_t anim, std::int32_t delta) override;
    void ResetAnimation(std::int32_t anim) override;
    void ReplaceAnimation(std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength) override;

    // ---- the triangle-mesh slots ---------------------------------------------------------------
    // Compares and removes in every frame too.
    std::int32_t CompactVertComponents() override;
    void WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base = 0) const override;

  protected:
    void readObjectRecord(core::ByteReader& in) override;

  private:
    TFrameAnimation* frameAnimation(std::int32_t anim);
    // Shows one frame, or the blend from frame `from` toward frame `to` by t.
    void showFrame(std::int32_t frame);
    void showBlend(std::int32_t from, std::int32_t to, float t);
    // The end of a step: bounds and, for shadow casters, the shadow planes.
    void finishStep();
    const TVertexFrame* frame(std::int32_t index) const;
};

}  // namespace kx::mesh
