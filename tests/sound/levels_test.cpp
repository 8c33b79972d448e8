/*
 * Checks how levels in hundredths of a decibel become amplitude factors: the master gain clamps
 * what is out of range, the media functions answer nullopt.
 */
#include "sound/levels.h"

#include <gtest/gtest.h>

namespace kx::sound {
namespace {

TEST(Levels, HundredthsOfADecibelBecomeAmplitudeFactors) {
    EXPECT_FLOAT_EQ(masterGain(0), 1.0f);
    EXPECT_NEAR(masterGain(-600), 0.5012, 1e-4);
    EXPECT_NEAR(masterGain(2000), 10.0, 1e-4);
    EXPECT_EQ(masterGain(5000), masterGain(2000));  // limited to +20 dB
    EXPECT_EQ(masterGain(-50000), masterGain(-20000));
    EXPECT_EQ(mediaGain(-10000), 0.0f);
    EXPECT_EQ(mediaGain(1), std::nullopt);
    EXPECT_EQ(mediaGain(-10001), std::nullopt);
}

TEST(Levels, BalanceLowersTheOppositeChannel) {
    struct Case {
        std::int32_t balance;
        float left, right;
    };
    // 2000 is 20 dB, a factor of 0.1. At 10000 the channel must be truly zero, as 10^-5 would
    // exceed the tolerance.
    for (const Case& c :
         {Case{0, 1, 1}, Case{2000, 0.1f, 1}, Case{-2000, 1, 0.1f}, Case{10000, 0, 1}, Case{-10000, 1, 0}}) {
        const std::optional<ChannelGains> gains = mediaBalance(c.balance);
        ASSERT_TRUE(gains) << c.balance;
        EXPECT_NEAR(gains->left, c.left, 1e-6) << c.balance;
        EXPECT_NEAR(gains->right, c.right, 1e-6) << c.balance;
    }
    EXPECT_EQ(mediaBalance(10001), std::nullopt);
}

}  // namespace
}  // namespace kx::sound
