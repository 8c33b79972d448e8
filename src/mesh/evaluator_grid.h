// Grid arithmetic of the evaluated surface: the patch a coordinate falls in, the patches an
// object covers and the window of patches around the camera. Every coordinate is turned into a
// patch number with Round (to the nearest integer, halves to even) of coordinate / cell - 0.5,
// and every result is brought into the grid before it becomes an integer, so coordinates that
// are huge or not numbers give a patch of the grid or none, never an overflow.
#pragma once

#include <cstdint>

namespace kx::mesh {

inline constexpr std::int32_t kMaxSurfaceResolution = 1024;

// Round(t) clamped to 0 .. cells - 1; NaN gives 0.
std::int32_t gridCell(float t, std::int32_t cells);

// The cells from Round((position - extent) / cell - 0.5) to Round((position + extent) / cell - 0.5)
// on a grid that wraps around: `first` already folded into 0 .. cells - 1, `count` at most `cells`
// (a span as wide as the grid covers every cell once). Empty when the bounds are not numbers or the
// extent is negative.
struct CellSpan {
    std::int32_t first = 0;
    std::int32_t count = 0;
};
CellSpan cellSpan(float position, float extent, float cell, std::int32_t cells);

// The cells from centre - halfWidth to centre + halfWidth (both already rounded) that lie in
// 0 .. cells - 1; empty (last < first) when none does or a bound is not a number.
struct CellRange {
    std::int32_t first = 0;
    std::int32_t last = -1;
};
CellRange windowRange(double centre, double halfWidth, std::int32_t cells);

// Round half to even.
double roundHalfEven(double x);

inline bool resolutionAccepted(std::int32_t steps) {
    return steps >= 1 && steps <= kMaxSurfaceResolution;
}

}  // namespace kx::mesh
