// The lagged-Fibonacci random generator shared by scripts and the engine: a table of 55 30-bit
// numbers, reproducible from its seed. Before the first RandomInitialize every draw is 0.
#pragma once

#include <cstdint>

namespace kx::math {

void RandomInitialize(std::int32_t seed);
// Uniform in 0 .. N-1; 0 without drawing when N < 1.
std::int32_t RandomInt(std::int32_t n);
// Uniform in [0, 1], both ends included.
float RandomFloat();

}  // namespace kx::math
