/*
 * Checks the random generator against values worked out by hand, then compares two generators that
 * share a seed. Reseeding in the middle of a test must start the sequence again from its first
 * step.
 */
#include "host/frame_random.h"

#include <gtest/gtest.h>

namespace kx::host {
namespace {

TEST(FrameRandomTest, FollowsTheLinearCongruentialSequence) {
    FrameRandom random;
    random.setSeed(0);
    EXPECT_EQ(random.randInt(100), 0);  // the first stepped seed is 1
    // Seed 134775814 next: 134775814 * 100 >> 32.
    EXPECT_EQ(random.randInt(100), static_cast<std::int32_t>((134775814ull * 100ull) >> 32));
    // Back at seed 0 the stepped seed is 1 again, which random() divides by 2^32.
    random.setSeed(0);
    EXPECT_DOUBLE_EQ(random.random(), 1.0 / 4294967296.0);
}

TEST(FrameRandomTest, SameSeedSameSequenceAndValuesStayInRange) {
    FrameRandom a, b;
    // A negative seed must not lead to negative results.
    a.setSeed(-12345);
    b.setSeed(-12345);
    for (int i = 0; i < 1000; ++i) {
        std::int32_t x = a.randInt(7);
        EXPECT_EQ(x, b.randInt(7));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
        double r = a.random();
        EXPECT_EQ(r, b.random());
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
}

}  // namespace
}  // namespace kx::host
