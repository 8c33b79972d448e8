#include "scene/position_cells.h"

#include <algorithm>
#include <cmath>

namespace kx::scene {

namespace {

constexpr double kCellSize = 16.0 * static_cast<double>(math::kCompareTolerance);
// How close to a cell face (in cells) a coordinate must lie for the neighbour to be searched:
// twice the tolerance, so that rounding in the division can never hide a neighbour.
constexpr double kFaceMargin = 2.0 / 16.0;
// Cell numbers are clamped so that they convert to int64; coordinates that far out are so
// coarse in float32 that only identical values compare equal, and those share a cell.
constexpr double kCellLimit = 4.0e18;

double cellCoordinate(float value) {
    return std::clamp(static_cast<double>(value) / kCellSize, -kCellLimit, kCellLimit);
}

}  // namespace

std::size_t PositionCells::CellHash::operator()(const Cell& c) const {
    std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool PositionCells::cellOf(const math::TVec3f& position, Cell& cell) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
    cell = {static_cast<std::int64_t>(std::floor(cellCoordinate(position.x))),
            static_cast<std::int64_t>(std::floor(cellCoordinate(position.y))),
            static_cast<std::int64_t>(std::floor(cellCoordinate(position.z)))};
    return true;
}

std::size_t PositionCells::cellsNear(const math::TVec3f& position, Cell (&cells)[8]) {
    Cell home;
    if (!cellOf(position, home)) return 0;
    // Per axis the home cell and, near a face, the neighbour across it.
    std::int64_t axis[3][2];
    std::size_t options[3];
    const float coordinates[3] = {position.x, position.y, position.z};
    const std::int64_t homes[3] = {home.x, home.y, home.z};
    for (std::size_t a = 0; a < 3; ++a) {
        const double offset = cellCoordinate(coordinates[a]) - static_cast<double>(homes[a]);
        axis[a][0] = homes[a];
        options[a] = 1;
        if (offset < kFaceMargin)
            axis[a][options[a]++] = homes[a] - 1;
        else if (offset > 1.0 - kFaceMargin)
            axis[a][options[a]++] = homes[a] + 1;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < options[0]; ++i)
        for (std::size_t j = 0; j < options[1]; ++j)
            for (std::size_t k = 0; k < options[2]; ++k)
                cells[count++] = {axis[0][i], axis[1][j], axis[2][k]};
    return count;
}

void PositionCells::add(const math::TVec3f& position) {
    const auto vertex = static_cast<std::int32_t>(positions_.size());
    positions_.push_back(position);
    next_.push_back(-1);
    Cell cell;
    if (!cellOf(position, cell)) return;
    const auto [chain, added] = chains_.try_emplace(cell, Chain{vertex, vertex});
    if (added) return;
    next_[static_cast<std::size_t>(chain->second.last)] = vertex;
    chain->second.last = vertex;
}

void PositionCells::reserve(std::size_t vertices) {
    positions_.reserve(vertices);
    next_.reserve(vertices);
    chains_.reserve(vertices);
}

}  // namespace kx::scene
