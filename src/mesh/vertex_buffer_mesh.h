// TVertexBufferMesh: a triangle mesh that draws from OpenGL buffer objects (OpenGL 1.5). Each
// array gets its own buffer when UseVertexBuffers uploads it: vertices and normals as dynamic
// data (animated meshes rewrite them), colours, secondary colours, fog coordinates, every texture
// and attribute set and the triangles as static data. Without OpenGL 1.5, or before the first
// upload, the mesh draws as a plain TTriMesh from memory.
//
// The buffers hold the data of the last upload: a buffer is only drawn from when it holds as
// many vertices as the vertex buffer, the triangles drawn are those uploaded (an upload with a
// corner outside the vertices falls back to drawing from memory), and drawing leaves no buffer
// bound, so that meshes drawn from memory afterwards are not read as buffer offsets. A new
// OpenGL context starts without buffers: the mesh uploads its arrays again then.
#pragma once

#include <array>
#include <cstdint>

#include "mesh/tri_mesh.h"

namespace kx::mesh {

class TVertexBufferMesh : public TTriMesh {
  public:
    TVertexBufferMesh() = default;
    ~TVertexBufferMesh() override;

    void UseVertexBuffers();
    void EnableClientStateBuffers();
    void DisableClientStateBuffers();
    void FreeClientStateBuffers();

    void DrawObj() override;
    void RebuildGLObjects() override;

    // The buffer name of the vertices and of the triangles (0: none).
    std::uint32_t vertexBuffer() const { return vertex_.name; }
    std::uint32_t indexBuffer() const { return index_.name; }

  private:
    struct Buffer {
        std::uint32_t name = 0;
        std::size_t elements = 0;  // vertices (or triangles) in it
    };

    // Whether the buffers can be drawn from: OpenGL 1.5 and a sound upload.
    bool drawsFromBuffers() const;
    // `buffer` when it holds the uploaded vertex count, else null.
    const Buffer* current(const Buffer& buffer) const;
    void eachBuffer(void (*visit)(Buffer&));

    Buffer vertex_, normal_, color_, secondary_, fog_, index_;
    std::array<Buffer, kMaxVertexSets> texCoords_{};
    std::array<Buffer, kMaxVertexSets> attribs_{};
    bool indicesValid_ = false;  // every uploaded corner names an uploaded vertex
};

}  // namespace kx::mesh
