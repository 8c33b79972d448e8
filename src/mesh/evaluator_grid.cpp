/*
 * Turns floating-point positions into patch numbers, doing the clamping or wrapping in double and
 * converting to an integer last.
 */
#include "mesh/evaluator_grid.h"

#include <cmath>

namespace kx::mesh {

double roundHalfEven(double x) {
    return std::nearbyint(x);  // the default rounding mode rounds halves to even
}

std::int32_t gridCell(float t, std::int32_t cells) {
    const double cell = roundHalfEven(static_cast<double>(t));
    // Written as a negated test so that NaN, which fails every comparison, also ends here.
    if (!(cell > 0)) return 0;
    if (cell >= cells - 1) return cells - 1;
    return static_cast<std::int32_t>(cell);
}

CellSpan cellSpan(float position, float extent, float cell, std::int32_t cells) {
    const double low = roundHalfEven((static_cast<double>(position) - extent) / cell - 0.5);
    const double high = roundHalfEven((static_cast<double>(position) + extent) / cell - 0.5);
    if (std::isnan(low) || std::isnan(high) || high < low) return {};
    if (high - low + 1 >= cells) return {0, cells};
    // Both bounds are finite here and close together, however far from the grid.
    double first = std::fmod(low, static_cast<double>(cells));
    // fmod keeps the sign of low. With 8 cells of size 1, position 0 and extent 1 give low -2 and
    // high 0, so first becomes 6 and count 3: cells 6, 7 and 0.
    if (first < 0) first += cells;
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(high - low + 1)};
}

CellRange windowRange(double centre, double halfWidth, std::int32_t cells) {
    if (std::isnan(centre) || std::isnan(halfWidth)) return {};
    const double low = std::fmax(0.0, centre - halfWidth);
    const double high = std::fmin(cells - 1.0, centre + halfWidth);
    // A window beyond the grid ends here: centre 20, half width 3 and 8 cells give 17 to 7.
    if (!(low <= high)) return {};
    return {static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)};
}

}  // namespace kx::mesh
