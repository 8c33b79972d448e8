// Registers the math library with the script engine: its record and array types and all of its
// operations, under the names scripts call them by.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::math {

void registerMath(script::Registry& reg);

}  // namespace kx::math
