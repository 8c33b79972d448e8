// PositionCells: the vertices of a mesh being welded together from triangle corners, filed by
// position so that a new corner finds the first earlier vertex it may reuse without comparing it
// with every vertex.
//
// A corner may reuse a vertex whose position compares equal by veq (every coordinate closer than
// the compare tolerance) and whose other components the caller accepts. Tolerant equality is not
// transitive, so vertices cannot be sorted into classes of equals. Instead every position is filed
// in a cell of a grid whose cells are 16 tolerances wide: a position within the tolerance of the
// corner lies in the corner's cell or, when the corner lies near a face of its cell, in the
// neighbour across that face, so at most eight cells are searched. Each cell chains its vertices
// in the order they were added; the smallest accepted index over the searched cells is exactly
// what a scan of all earlier vertices from the first would find.
//
// A position with a coordinate that is not finite never compares equal, so it is kept (it still
// takes a vertex number) but filed nowhere.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "math/compare.h"
#include "math/types.h"

namespace kx::scene {

class PositionCells {
  public:
    // The first vertex (in the order added) whose position is veq-equal to `position` and that
    // `accept(vertex)` takes; -1 when there is none.
    template <typename Accept>
    std::int32_t find(const math::TVec3f& position, Accept&& accept) const;

    // Files the next vertex (number size()) at `position`.
    void add(const math::TVec3f& position);

    std::int32_t size() const { return static_cast<std::int32_t>(positions_.size()); }
    std::span<const math::TVec3f> positions() const { return positions_; }
    void reserve(std::size_t vertices);

  private:
    struct Cell {
        std::int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        std::size_t operator()(const Cell& c) const;
    };
    struct Chain {
        std::int32_t first, last;  // vertex numbers; next_ links them in the order added
    };

    // The cell of a finite position; false for a position that is not finite.
    static bool cellOf(const math::TVec3f& position, Cell& cell);
    // The cells that may hold a position within the tolerance of `position`; their number.
    static std::size_t cellsNear(const math::TVec3f& position, Cell (&cells)[8]);

    std::vector<math::TVec3f> positions_;
    std::vector<std::int32_t> next_;  // per vertex: the next vertex of its cell, -1 at the end
    std::unordered_map<Cell, Chain, CellHash> chains_;
};

template <typename Accept>
std::int32_t PositionCells::find(const math::TVec3f& position, Accept&& accept) const {
    Cell cells[8];
    const std::size_t count = cellsNear(position, cells);
    std::int32_t best = -1;
    for (std::size_t k = 0; k < count; ++k) {
        const auto chain = chains_.find(cells[k]);
        if (chain == chains_.end()) continue;
        // Chains run in ascending order: stop at the first match, or where best cannot improve.
        for (std::int32_t v = chain->second.first; v >= 0 && (best < 0 || v < best);
             v = next_[static_cast<std::size_t>(v)]) {
            if (math::veq(positions_[static_cast<std::size_t>(v)], position) && accept(v)) {
                best = v;
                break;
            }
        }
    }
    return best;
}

}  // namespace kx::scene
