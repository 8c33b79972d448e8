// Edge neighbours of a triangle list, matched by vertex index (positions are not compared).
//
// The pairs are those of the plain search: for each triangle i in index order, each of its edges
// k that has no neighbour yet is matched with the first later triangle j having an edge l that
// joins the same two indices in either direction (l the first such edge of j); then edge k of i
// names j and edge l of j names i, replacing whatever j's edge named before. Where three or more
// triangles share an edge this decides which of them pair up, so it is kept exactly. Instead of
// comparing every pair of triangles, the edges are sorted by their index pair once, which makes
// the search O(n log n).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/types.h"

namespace kx::mesh {

// For triangle t and edge k (corner k to corner k + 1 mod 3): the 1-based index of the
// neighbouring triangle, 0 when none.
using EdgeNeighbours = std::array<std::int32_t, 3>;

std::vector<EdgeNeighbours> findEdgeNeighbours(std::span<const math::TTriIndices> triangles);

}  // namespace kx::mesh
