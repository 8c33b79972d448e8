/*
 * Checks the scalar helpers with tables of inputs and expected results, mostly at the edges of
 * what they accept. The helpers share no state and differ in how they answer input without a
 * proper result: the inverse functions and kxPower give NaN, BinComb gives 0, and f2s gives "0"
 * for numbers it would need an exponent to show.
 */
#include "math/scalar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "math/types.h"

namespace kx::math {
namespace {

TEST(NearZeroTest, IsStrictlyBelowTiny) {
    struct Case {
        float x;
        bool expected;
    };
    // nextafter gives the largest float below kTiny, which still counts as near zero, while kTiny
    // itself does not. NaN fails any comparison and so gives false.
    const Case cases[] = {{0.0f, true},   {-0.00006f, true}, {std::nextafter(kTiny, 0.0f), true},
                          {kTiny, false}, {-kTiny, false},   {0.001f, false},
                          {NAN, false}};
    for (const Case& c : cases)
        EXPECT_EQ(NearZero(c.x), c.expected) << c.x;
}

TEST(InverseTrigonometryTest, CoversAllQuadrantsAndGivesNaNOutsideTheDomain) {
    constexpr long double pi = std::numbers::pi_v<long double>;
    struct Case {
        long double actual, expected;
    };
    // ArcTan2 takes y first: (1, -1) lies in the second quadrant, hence 3 pi / 4.
    const Case cases[] = {{ArcCos(1), 0},
                          {ArcCos(-1), pi},
                          {ArcCos(0), pi / 2},
                          {ArcCos(0.5L), pi / 3},
                          {ArcSin(1), pi / 2},
                          {ArcSin(-0.5L), -pi / 6},
                          {ArcSin(0), 0},
                          {ArcTan2(1, -1), 3 * pi / 4},
                          {ArcTan2(-1, -1), -3 * pi / 4},
                          {ArcTan2(0, -1), pi},
                          {ArcTan2(-2, 0), -pi / 2}};
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(c.actual), static_cast<double>(c.expected), 1e-15);
    EXPECT_TRUE(std::isnan(ArcCos(1.5L)));
    EXPECT_TRUE(std::isnan(ArcSin(-2)));
}

TEST(BinCombTest, CountsWithinTheTableExtendsBeyondAndGivesZeroWhenUndefined) {
    struct Case {
        std::int32_t n, k, expected;
    };
    // C(33, 16) = 1166803110 still fits below 2147483647. Results that do not fit give 0, as do
    // negative arguments and k above n. In the last row n equals k, but the negative n decides, so
    // the answer is 0 and not 1.
    const Case cases[] = {{6, 3, 20},
                          {0, 0, 1},
                          {6, 0, 1},
                          {6, 6, 1},
                          {5, 2, 10},
                          {4, 1, 4},
                          {7, 3, 35},
                          {13, 6, 1716},
                          {33, 16, 1166803110},
                          {34, 17, 0},  // 2333606220 does not fit in int32
                          {INT32_MAX, 1, INT32_MAX},
                          {INT32_MAX, 2, 0},
                          {3, 4, 0},
                          {3, -1, 0},
                          {-1, 0, 0},
                          {INT32_MIN, INT32_MIN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BinComb(c.n, c.k), c.expected) << c.n << " over " << c.k;
}

TEST(KxPowerTest, HandlesZeroExponentAndZeroBaseFirst) {
    struct Case {
        float base, exponent, expected;
    };
    // A zero exponent is tested before a zero base, so 0^0 is 1. A zero base then gives 0 even for
    // exponent -1, where a plain power would be infinite.
    const Case cases[] = {{2, 0, 1},    {0, 0, 1},     {-3, 0, 1},
                          {0, 3, 0},    {0, -1, 0},    {2, 3, 8},
                          {9, 0.5f, 3}, {2, -1, 0.5f}, {10, 2.5f, 316.227766f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(kxPower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    // Negative bases give NaN even for whole exponents, unlike std::pow, which returns 4 here.
    // Only exponent 0 escapes this, as (-3)^0 = 1 above shows.
    EXPECT_TRUE(std::isnan(kxPower(-2, 2)));
}

TEST(F2sTest, ShowsThreeSignificantDigitsAndZeroForExponents) {
    struct Case {
        float x;
        const char* expected;
    };
    // The limits apply after rounding to three digits: 999.4 becomes 999, but 999.6 becomes 1000,
    // which has four digits and gives "0". At the small end 0.00001 is still written out and
    // 0.0000099 is not. Negative zero loses its sign.
    const Case cases[] = {{3.14159f, "3.14"},    {1234.5f, "0"},        {0.000001f, "0"},
                          {0.0f, "0"},           {-0.0f, "0"},          {1.0f, "1"},
                          {-2.5f, "-2.5"},       {100.0f, "100"},       {999.4f, "999"},
                          {999.6f, "0"},  // rounds to 1000
                          {0.5f, "0.5"},         {0.1f, "0.1"},         {12.345f, "12.3"},
                          {-0.0456f, "-0.0456"}, {0.00001f, "0.00001"}, {0.000123456f, "0.000123"},
                          {0.0000099f, "0"},     {1e10f, "0"},          {NAN, "NAN"},
                          {INFINITY, "INF"},     {-INFINITY, "-INF"}};
    for (const Case& c : cases)
        EXPECT_EQ(f2s(c.x), c.expected) << c.x;
}

}  // namespace
}  // namespace kx::math
