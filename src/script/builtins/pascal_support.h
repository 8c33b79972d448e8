// Natives under the compiler's Pascal support library: the few things a script cannot compute
// exactly itself (logarithm, exponential, arc tangent, the decimal digits of a real) or cannot
// do at all (wait).
#pragma once

#include <cstdint>
#include <string>

namespace kx::script {
class Registry;
}

namespace kx::script::builtins {

// The first `count` significant decimal digits of |x| (rounded to nearest, ties to even),
// then '|' and the decimal exponent of the first digit: 2.675 with 4 digits is "2675|0".
// Zero gives zeros and exponent 0; count is clamped to 1..40.
std::string decimalDigits(long double x, std::int32_t count);

void registerPascalSupport(Registry& reg);

}  // namespace kx::script::builtins
