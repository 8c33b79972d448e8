/*
 * Keeps one process-wide additive generator: a ring of 55 numbers with two cursors, which every
 * draw advances together. Seeding fills the ring, and both public draws take their bits from it.
 */
#include "math/random.h"

#include <array>

namespace kx::math {

namespace {

constexpr std::uint32_t kMask30 = 0x3FFFFFFF;
constexpr std::size_t kTableSize = 55;
constexpr std::size_t kLag = 31;

struct Generator {
    std::array<std::uint32_t, kTableSize> table{};
    std::size_t i = 0;
    std::size_t j = 0;
};

Generator generator;

// A 24-bit value.
std::uint32_t draw() {
    // The sum of two 30-bit values fits in 32 bits, so the mask is an exact modulo 2^30.
    const std::uint32_t v = (generator.table[generator.i] + generator.table[generator.j]) & kMask30;
    generator.table[generator.i] = v;
    generator.i = (generator.i + 1) % kTableSize;
    generator.j = (generator.j + 1) % kTableSize;
    return v >> 6;
}

}  // namespace

void RandomInitialize(std::int32_t seed) {
    generator.i = 0;
    generator.j = kLag;
    generator.table[0] = static_cast<std::uint32_t>(seed) & kMask30;
    // Keeps seed 0 from filling the table with zeros.
    generator.table[1] = 1;
    for (std::size_t k = 1; k < kTableSize - 1; ++k)
        generator.table[k + 1] = (generator.table[k] + generator.table[k - 1]) & kMask30;
}

std::int32_t RandomInt(std::int32_t n) {
    if (n < 1) return 0;
    std::uint32_t bound = 2;
    while (bound < static_cast<std::uint32_t>(n))
        bound <<= 1;
    std::uint32_t r;
    // Redraws instead of folding: for N = 5 the bound is 8, and 5 to 7 are rejected.
    do {
        r = draw() & (bound - 1);
    } while (r >= static_cast<std::uint32_t>(n));
    return static_cast<std::int32_t>(r);
}

float RandomFloat() {
    return static_cast<float>((draw() & 0xFFFFFF) / 16777215.0);
}

}  // namespace kx::math
