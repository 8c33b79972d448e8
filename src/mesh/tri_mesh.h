// TTriMesh: the scene object for imported polygon models. Its geometry is the object's own TMesh,
// whose vertices and triangles serve at once for drawing, collision and shadow volumes; beside it
// the mesh keeps per-vertex arrays (vertex_arrays.h) and triangle lists, ranges of triangles each
// drawn with its own shaders, and draws them through OpenGL client arrays with one
// glDrawElements per list. TVertexBufferMesh draws the same data from buffer objects; the frame-
// and skeleton-animated meshes derive from this class too.
//
// What may reach OpenGL is checked at every draw, because scripts can change the TMesh behind the
// mesh's back (or free it): arrays whose length does not match the vertex count are not enabled,
// triangles with a corner outside the vertices are left out, list ranges are cut to the
// triangles, shaders freed since they were added are skipped (the lists hold references, not
// addresses). Setters refuse what does not fit: more than 32 texture or attribute sets, more than
// 64 shaders in a list, lists that do not exist, ranges beyond the triangles.
//
// Stream record (WriteToStream / ReadFromStream; CreateByFile reads it without the joint
// section), packed, little-endian:
//
//   header    64 bytes, zero but for int32 at byte 4 = the absolute stream position of the
//             joint-animation section when written with Flag true
//   geometry  VertNum int32; V x three float32; TriNum int32; TriNum x three int32
//   lists     TriListNum int32; per list First, Last int32
//   normals, colours, secondary colours, fog coordinates, texture sets, attribute sets
//             (vertex_arrays.h)
//   joints    the joint-animation stream (scene/joint_stream.h)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_reader.h"
#include "core/byte_stream.h"
#include "core/object.h"
#include "mesh/vertex_arrays.h"
#include "scene/obj.h"

namespace kx::scene {
class TShader;
}

namespace kx::mesh {

inline constexpr std::int32_t kMaxListShaders = 64;
inline constexpr std::size_t kObjectFileHeaderSize = 64;

struct TTriList {
    std::vector<core::ObjectRef> Shaders;  // at most 64; not owned
    std::int32_t First = 0;
    std::int32_t Last = -1;  // inclusive; the list is empty when Last < First

    std::int32_t ShaderCount() const { return static_cast<std::int32_t>(Shaders.size()); }
};

class TTriMesh : public scene::TObj {
  public:
    // An empty TMesh bound to GlobalMatrix, no per-vertex arrays, no lists.
    TTriMesh();

    VertexArrays arrays;
    std::vector<TTriList> TriLists;

    // ---- arrays and lists --------------------------------------------------------------------
    void FreeClientStateArrays() { arrays.free(); }
    // Refused for a set index outside 0 .. 31 or a count outside 0 .. 32.
    void SetTexUnit(std::int32_t index, std::int32_t unit);
    void SetTexUnits(std::int32_t count);
    void SetAttribIndex(std::int32_t index, std::int32_t attribIndex);
    void SetAttribs(std::int32_t count);
    std::int32_t GetTriListNum() const { return static_cast<std::int32_t>(TriLists.size()); }
    // The list gets the range and loses its shaders. Refused for an index that names no list and
    // for a non-empty range outside the triangles.
    bool SetTriList(std::int32_t index, std::int32_t first, std::int32_t last);
    // Appends a shader to a list; refused for null, a list that does not exist, a full list.
    bool AddShader(std::int32_t index, scene::TShader* shader);
    // Appends a list without shaders (for code that builds meshes); its index.
    std::int32_t addTriList(std::int32_t first, std::int32_t last);
    // Merges vertices equal in every component; the number removed.
    virtual std::int32_t CompactVertComponents();
    // Copies the per-vertex arrays and the lists (ranges and shaders) into dest; its TMesh stays.
    void CopyTMData(TTriMesh* dest) const;

    // ---- drawing (tri_mesh_draw.cpp) ---------------------------------------------------------
    void EnableClientStateArrays();
    void DisableClientStateArrays();
    void DrawObj() override;

    // ---- stream record (tri_mesh_stream.cpp) -------------------------------------------------
    // `base` is the stream position at which `out` starts (the header names an absolute position).
    virtual void WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base = 0) const;
    // A malformed record throws core::StreamError and leaves the mesh unchanged.
    virtual void ReadFromStream(core::ByteReader& in);

    // ---- object files (CreateByFile) ---------------------------------------------------------
    // Loads the skeleton (through the header) and the record; false, with the object left
    // without geometry and skeleton, when the file cannot be read or is malformed.
    bool LoadByFile(std::string_view name, const core::AssetReader& assets, std::string& error);
    bool LoadFromObjectFile(std::string_view file, std::string_view name, std::string& error);

    // The vertex count of the TMesh (0 without one).
    std::size_t vertexCount() const;

  protected:
    // The object-file record after the header, from the geometry on (not the joint section), read
    // after the skeleton; replaces the geometry or throws core::StreamError and changes nothing.
    virtual void readObjectRecord(core::ByteReader& in);
    // After an object file was read: SetupAnimations.
    virtual void finishLoading() { SetupAnimations(); }
    // The readers' last step: the read geometry, lists and arrays replace the mesh's.
    void adopt(std::unique_ptr<TMesh> mesh, std::vector<TTriList> lists, VertexArrays read);

    // Applies the list's live shaders in order.
    static void displayShaders(const TTriList& list);
    // The list's range cut to `triangles` triangles; empty (first > last) when nothing is left.
    static std::pair<std::int32_t, std::int32_t> rangeOf(const TTriList& list, std::int32_t triangles);
    // Draws triangles `first` to `last` of `mesh` from the enabled client arrays, in runs of
    // triangles whose corners all name vertices; the others are left out.
    static void drawValidTriangles(const TMesh& mesh, std::int32_t first, std::int32_t last);
};

}  // namespace kx::mesh
