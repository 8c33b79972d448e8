/*
 * Converts rotations between ODE's rows of four reals and the column-major TMat4f: row 0, column 1
 * is r[1] in one and m[4] in the other.
 */
#include "physics/ode_convert.h"

namespace kx::physics {

TMat4f toMat4f(const dReal* r) {
    TMat4f m{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.m[4 * column + row] = static_cast<float>(r[4 * row + column]);
    m.m[15] = 1;
    return m;
}

// The translation of m is dropped.
void toOde(const TMat4f& m, dMatrix3 out) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            out[4 * row + column] = m.m[4 * column + row];
        out[4 * row + 3] = 0;
    }
}

}  // namespace kx::physics
