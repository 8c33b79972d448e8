/*
 * Checks the tolerance comparisons of single floats, vectors, quaternions, texture coordinates and
 * colours. The record functions go through one table: perturbed wraps each of them so that a loop
 * can shift one component at a time and look at the answer on both sides of the tolerance.
 */
#include "math/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kx::math {
namespace {

TEST(CompareTest, FeqIsStrictAtTheFloat32Tolerance) {
    EXPECT_FALSE(feq(1.0f, 1.0001f));
    EXPECT_TRUE(feq(1.0f, 1.00009f));
    EXPECT_TRUE(feq(-5.0f, -5.0f));
    EXPECT_FALSE(feq(0.0f, kCompareTolerance));
    // The largest float below the tolerance still matches, which pins the limit to a single float
    // step.
    EXPECT_TRUE(feq(0.0f, std::nextafter(kCompareTolerance, 0.0f)));
    EXPECT_FALSE(feq(NAN, NAN));
}

// Every record comparison: equal records match, and a difference just below or at the tolerance
// in any single component decides the answer.
struct RecordComparison {
    std::string name;
    // Must equal the N given to perturbed, since k indexes its arrays unchecked.
    int components;
    float tolerance;
    // Compares (1, 1, ...) with the same record whose component K is 1 + DELTA.
    std::function<bool(int k, float delta)> compare;
};

// For N = 3, k = 1 and delta = 0.5 this compares (1, 1, 1) with (1, 1.5, 1). Copying bytes avoids
// field names, which may differ between the record types.
template <typename T, int N>
std::function<bool(int, float)> perturbed(bool (*fn)(const T&, const T&)) {
    return [fn](int k, float delta) {
        float a[N], b[N];
        for (int i = 0; i < N; ++i)
            a[i] = b[i] = 1.0f;
        b[k] += delta;
        T ra, rb;
        static_assert(sizeof(T) == sizeof(a));
        std::memcpy(&ra, a, sizeof a);
        std::memcpy(&rb, b, sizeof b);
        return fn(ra, rb);
    };
}

TEST(CompareTest, RecordComparisonsCheckEveryComponent) {
    const std::vector<RecordComparison> comparisons = {
        {"v2feq", 2, kCompareTolerance, perturbed<TVec2f, 2>(v2feq)},
        {"v3feq", 3, kCompareTolerance, perturbed<TVec3f, 3>(v3feq)},
        {"veq", 3, kCompareTolerance, perturbed<TVec3f, 3>(veq)},
        {"v4feq", 4, kCompareTolerance, perturbed<TVec4f, 4>(v4feq)},
        {"qeq", 4, kCompareTolerance, perturbed<TQuat4f, 4>(qeq)},
        {"t2feq", 2, kCompareTolerance, perturbed<TTexCoord2f, 2>(t2feq)},
        {"t3feq", 3, kCompareTolerance, perturbed<TTexCoord3f, 3>(t3feq)},
        {"t4feq", 4, kCompareTolerance, perturbed<TTexCoord4f, 4>(t4feq)},
        {"c3feq", 3, kColorTolerance, perturbed<TColor3f, 3>(c3feq)},
        {"c4feq", 4, kColorTolerance, perturbed<TColor4f, 4>(c4feq)},
    };
    for (const RecordComparison& c : comparisons) {
        for (int k = 0; k < c.components; ++k) {
            EXPECT_TRUE(c.compare(k, 0.0f)) << c.name << " component " << k;
            // The factors 0.9 and 1.1 stay clear of the limit itself, because 1 + delta is rounded
            // to a float.
            EXPECT_TRUE(c.compare(k, c.tolerance * 0.9f)) << c.name << " component " << k;
            EXPECT_FALSE(c.compare(k, c.tolerance * 1.1f)) << c.name << " component " << k;
            // A comparison that forgot the absolute value would accept a shift in one of the two
            // directions.
            EXPECT_FALSE(c.compare(k, -c.tolerance * 1.1f)) << c.name << " component " << k;
        }
    }
}

TEST(CompareTest, ColoursAcceptDifferencesBelowOneStepOf256) {
    // 0.0039 is just under 1/256 = 0.00390625 and passes, 1/255 = 0.00392 does not; vectors refuse
    // even the smaller one.
    EXPECT_TRUE(c3feq({0.5f, 0.5f, 0.5f}, {0.5f + 0.0039f, 0.5f - 0.0039f, 0.5f}));
    EXPECT_FALSE(c3feq({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f + 1.0f / 255}));
    EXPECT_FALSE(v3feq({0.5f, 0.5f, 0.5f}, {0.5f + 0.0039f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace kx::math
