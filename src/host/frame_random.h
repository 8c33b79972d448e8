// The framework's own random generator (SETRANDSEED, RANDOM, RANDINT), separate from the math
// library's: a 32-bit linear congruential generator whose seed is stepped before every draw.
#pragma once

#include <cstdint>

namespace kx::host {

class FrameRandom {
  public:
    void setSeed(std::int32_t seed) { seed_ = static_cast<std::uint32_t>(seed); }

    // [0, 1)
    double random() { return static_cast<double>(step()) / 4294967296.0; }

    // [0, n) for n > 0: the upper half of the 64-bit product of the seed and n (n as unsigned).
    std::int32_t randInt(std::int32_t n) {
        std::uint64_t product = std::uint64_t{step()} * std::uint64_t{static_cast<std::uint32_t>(n)};
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 32));
    }

  private:
    std::uint32_t step() { return seed_ = seed_ * 134775813u + 1u; }

    std::uint32_t seed_ = 0;
};

}  // namespace kx::host
