// Component-wise comparisons with a tolerance, reporting both values on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "math/types.h"

namespace kx::math::testing {

// Stops at the first component that is too far off, names its index and prints both records in
// full. The result carries that text into EXPECT_TRUE.
template <std::size_t N>
::testing::AssertionResult componentsNear(const char* what, const float (&a)[N], const float (&b)[N],
                                          float tolerance) {
    for (std::size_t k = 0; k < N; ++k) {
        // The negated form makes NaN fail, as every comparison with NaN is false; a plain ">
        // tolerance" would let it pass. A difference equal to the tolerance passes, so a tolerance
        // of 0 asks for equal values.
        if (!(std::fabs(a[k] - b[k]) <= tolerance)) {
            std::ostringstream out;
            out << what << " differ at component " << k << ":";
            for (std::size_t i = 0; i < N; ++i)
                out << (i == 0 ? " (" : ", ") << a[i];
            out << ") vs";
            for (std::size_t i = 0; i < N; ++i)
                out << (i == 0 ? " (" : ", ") << b[i];
            out << ")";
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const TVec3f& a, const TVec3f& b, float tolerance = 1e-5f) {
    return componentsNear<3>("vectors", {a.x, a.y, a.z}, {b.x, b.y, b.z}, tolerance);
}

inline ::testing::AssertionResult near(const TVec4f& a, const TVec4f& b, float tolerance = 1e-5f) {
    return componentsNear<4>("vectors", {a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, tolerance);
}

// Compares components, not rotations: q and -q turn alike but differ here, so a caller that
// accepts either sign has to test both.
inline ::testing::AssertionResult near(const TQuat4f& a, const TQuat4f& b, float tolerance = 1e-5f) {
    return componentsNear<4>("quaternions", {a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, tolerance);
}

inline ::testing::AssertionResult near(const TMat4f& a, const TMat4f& b, float tolerance = 1e-5f) {
    return componentsNear<16>("matrices", a.m, b.m, tolerance);
}

}  // namespace kx::math::testing
