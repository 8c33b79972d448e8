/*
 * Pins the exact output of the seeded generator and the way RandomInt and RandomFloat turn a draw
 * into a number. The generator is shared state: RandomInitialize sets it and each accepted call
 * moves it on, so a test reseeds before it compares sequences. One draw has 24 bits; asking for
 * that whole range exposes the raw draws behind the other results.
 */
#include "math/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kx::math {
namespace {

constexpr std::int32_t kFullRange = 1 << 24;  // RandomInt of this returns one whole draw

// Reseeds on entry, so two calls can be compared in any order whatever ran before.
std::vector<std::int32_t> draws(std::int32_t seed, std::int32_t n, int count) {
    RandomInitialize(seed);
    std::vector<std::int32_t> values;
    for (int k = 0; k < count; ++k)
        values.push_back(RandomInt(n));
    return values;
}

TEST(RandomTest, FirstDrawsOfSeedZeroAreSumsOfTheFibonacciTable) {
    // table[k] = Fibonacci(k) (table[0] = 0), first pairs (0, 31) and (1, 32):
    // (0 + 1346269) >> 6 = 21035 and (1 + 2178309) >> 6 = 34036.
    EXPECT_EQ(draws(0, kFullRange, 2), (std::vector<std::int32_t>{21035, 34036}));
    RandomInitialize(0);
    // Divides by 2^24 - 1, not 2^24, so the largest draw gives exactly 1.
    EXPECT_FLOAT_EQ(RandomFloat(), 21035.0f / 16777215.0f);
}

TEST(RandomTest, SeedUsesOnlyItsLow30Bits) {
    EXPECT_EQ(draws(5, kFullRange, 200), draws(5 + (1 << 30), kFullRange, 200));
    // In two's complement the low 30 bits of -1 are ones, which is 0x3FFFFFFF.
    EXPECT_EQ(draws(-1, kFullRange, 200), draws(0x3FFFFFFF, kFullRange, 200));
    EXPECT_NE(draws(1, kFullRange, 200), draws(2, kFullRange, 200));
}

TEST(RandomTest, RandomIntMasksToAPowerOfTwoAndRejectsValuesNotBelowN) {
    // RandomInt(8) and RandomInt(5) both mask with 7; RandomInt(5) skips the draws that give 5, 6, 7.
    const std::vector<std::int32_t> masked = draws(1234, 8, 400);
    std::vector<std::int32_t> accepted;
    for (std::int32_t v : masked)
        if (v < 5) accepted.push_back(v);
    // Asks for just as many values as survived the filter, so both sides cover the same raw draws.
    EXPECT_EQ(draws(1234, 5, static_cast<int>(accepted.size())), accepted);

    std::array<int, 5> seen{};
    for (std::int32_t v : accepted)
        ++seen[static_cast<std::size_t>(v)];
    for (int count : seen)
        EXPECT_GT(count, 0);
}

TEST(RandomTest, RandomIntOfOneIsZeroAndSmallerNDrawsNothing) {
    for (std::int32_t v : draws(77, 1, 100))
        EXPECT_EQ(v, 0);
    const std::vector<std::int32_t> plain = draws(0, kFullRange, 1);
    RandomInitialize(0);
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(RandomInt(INT32_MIN), 0);
    // Matches the first draw only if the three calls before it consumed none.
    EXPECT_EQ(RandomInt(kFullRange), plain[0]);
}

TEST(RandomTest, LargeNAndFloatsStayInRange) {
    RandomInitialize(99);
    for (int k = 0; k < 5000; ++k) {
        const std::int32_t big = RandomInt(INT32_MAX);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, kFullRange);  // draws have 24 bits
        const float f = RandomFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

}  // namespace
}  // namespace kx::math
