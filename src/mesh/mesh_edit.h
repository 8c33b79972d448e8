// Building and editing the geometry of a TMesh from outside: a mesh made from arrays, and the
// removal of vertices with the triangles renumbered.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "math/types.h"
#include "mesh/mesh.h"

namespace kx::mesh {

// An owned TMesh with these arrays, its world-space arrays allocated and its boxes computed.
std::unique_ptr<TMesh> meshOf(std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles);

// Removes vertex j (the following ones move down): in every triangle a corner j becomes
// `replacement` (taken before the removal), and a corner above j decreases by one.
void eraseVertex(TMesh& mesh, std::size_t j, std::size_t replacement);

// Keeps the vertices marked in `keep` (one mark per vertex) and renumbers the triangles' corners;
// a corner that named no vertex still names none.
void keepVertices(TMesh& mesh, const std::vector<bool>& keep);

}  // namespace kx::mesh
