// The classes a scene file names by code, and how an object's geometry is read or copied: the
// one place that knows which texture kind and which mesh class each code stands for.
#pragma once

#include <cstdint>
#include <memory>

#include "core/byte_stream.h"
#include "render/scene_file.h"
#include "render/texture.h"

namespace kx::mesh {
class TTriMesh;
}

namespace kx::render {

// An empty texture of the kind with that code (2 TTexture1D ... 8 TTextureDefault); null for a
// code of no kind.
std::unique_ptr<TTexture> textureOfKind(std::int32_t kind);

// A new object of the class.
std::unique_ptr<mesh::TTriMesh> meshObjectOfClass(SceneClass cls);

// Reads the triangle-mesh record into the object, whatever its class (the animated meshes'
// own records are not the scene file's).
void readMeshRecord(mesh::TTriMesh& obj, core::ByteReader& in);

// An instance: dest's mesh becomes a copy of source's bound to dest, and source's per-vertex
// arrays and triangle lists (with their shaders) are copied into dest.
void copyGeometry(const mesh::TTriMesh& source, mesh::TTriMesh& dest);

}  // namespace kx::render
