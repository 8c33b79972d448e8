// Building and editing the geometry of a TMesh from outside: a mesh made from arrays, and the
// removal of vertices with the triangles renumbered.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "math/types.h"
#include "mesh/mesh.h"

namespace kx::mesh {

// An owned TMesh with these arrays, its world-space arrays allocated and its boxes computed.
std::unique_ptr<TMesh> meshOf(std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles);

// Merges vertices: for each vertex i not merged yet, in index order, every later vertex j not
// merged yet for which same(i, j) holds merges into i (the corners naming j name i). The mesh keeps
// the other vertices, renumbered; `kept` receives their marks, for the caller's own per-vertex
// arrays. With `report`, the progress hook hears of each i. Returns the number merged.
//
// This is the pairwise merge that removes j and renumbers at once, done as one compaction at the
// end: the same pairs are compared in the same order, without moving the arrays after each merge.
std::int32_t mergeVertices(TMesh& mesh, const std::function<bool(std::size_t i, std::size_t j)>& same,
                           std::vector<bool>& kept, bool report);

// Keeps the vertices marked in `keep` (one mark per vertex) and renumbers the triangles' corners;
// a corner that named no vertex still names none.
void keepVertices(TMesh& mesh, const std::vector<bool>& keep);

}  // namespace kx::mesh
