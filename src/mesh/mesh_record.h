// Pieces the records of the triangle meshes share (triangle-mesh, animated-mesh and skinned-mesh
// records): triangles, triangle lists and the 64-byte header with the joint section's position.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_stream.h"
#include "math/types.h"
#include "mesh/tri_mesh.h"

namespace kx::mesh {

void writeTriangles(core::ByteWriter& out, std::span<const TTriIndices> triangles);
// TriNum and the triangles; every corner must name one of `vertices` vertices.
std::vector<TTriIndices> readTriangles(core::ByteReader& in, std::uint32_t vertices);

void writeTriLists(core::ByteWriter& out, const std::vector<TTriList>& lists);
// TriListNum and the ranges: each empty (Last < First) or inside the `triangles` triangles.
std::vector<TTriList> readTriLists(core::ByteReader& in, std::uint32_t triangles);

// The header, `body` and the object's joint-animation section; with `flag` the header names the
// section's absolute position (`base` is the stream position at which `out` starts).
void writeObjectRecord(core::ByteWriter& out, std::int64_t base, bool flag, const core::ByteWriter& body,
                       const scene::TObj& obj);

}  // namespace kx::mesh
