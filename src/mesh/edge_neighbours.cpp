#include "mesh/edge_neighbours.h"

#include <algorithm>

namespace kx::mesh {

namespace {

struct EdgeEntry {
    std::uint64_t key;     // the two vertex indices, smaller one in the high half
    std::uint32_t triangle;
    std::uint8_t edge;

    bool operator<(const EdgeEntry& other) const {
        if (key != other.key) return key < other.key;
        if (triangle != other.triangle) return triangle < other.triangle;
        return edge < other.edge;
    }
};

std::uint64_t edgeKey(std::int32_t a, std::int32_t b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b));
    const auto hi = static_cast<std::uint32_t>(std::max(a, b));
    return std::uint64_t{lo} << 32 | hi;
}

}  // namespace

std::vector<EdgeNeighbours> findEdgeNeighbours(std::span<const math::TTriIndices> triangles) {
    const std::size_t count = triangles.size();
    std::vector<EdgeNeighbours> result(count, EdgeNeighbours{0, 0, 0});
    std::vector<EdgeEntry> edges;
    edges.reserve(3 * count);
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint8_t k = 0; k < 3; ++k)
            edges.push_back({edgeKey(triangles[t][k], triangles[t][(k + 1) % 3]), static_cast<std::uint32_t>(t), k});
    std::sort(edges.begin(), edges.end());

    // Where each (triangle, edge) landed, so the search can start from its own entry.
    std::vector<std::uint32_t> position(3 * count);
    for (std::size_t p = 0; p < edges.size(); ++p)
        position[3 * edges[p].triangle + edges[p].edge] = static_cast<std::uint32_t>(p);

    for (std::size_t i = 0; i < count; ++i) {
        for (std::uint8_t k = 0; k < 3; ++k) {
            if (result[i][k] != 0) continue;
            // Entries of the same key are ordered by triangle, then edge: the first entry after
            // this one that belongs to a later triangle is the match.
            std::size_t p = position[3 * i + k] + 1;
            const std::uint64_t key = edges[p - 1].key;
            while (p < edges.size() && edges[p].key == key && edges[p].triangle == i)
                ++p;
            if (p == edges.size() || edges[p].key != key) continue;
            const EdgeEntry& match = edges[p];
            result[i][k] = static_cast<std::int32_t>(match.triangle) + 1;
            result[match.triangle][match.edge] = static_cast<std::int32_t>(i) + 1;
        }
    }
    return result;
}

}  // namespace kx::mesh
