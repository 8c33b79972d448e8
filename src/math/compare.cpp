/*
 * Compares floats and small float tuples component by component, each typed function listing its
 * components in the same order on both sides for one shared loop. Closeness doesn't carry over: a
 * may match b and b match c while a and c differ.
 */
#include "math/compare.h"

#include <cmath>
#include <initializer_list>

namespace kx::math {

namespace {

// A NaN on either side gives false, and so do two equal infinities, whose difference is NaN.
bool near(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;
}

bool allNear(std::initializer_list<float> a, std::initializer_list<float> b, float tolerance) {
    auto ib = b.begin();
    // Only the end of a is checked, so b must hold at least as many values. The first pair too far
    // apart ends the loop.
    for (float x : a)
        if (!near(x, *ib++, tolerance)) return false;
    return true;
}

}  // namespace

bool feq(float a, float b) {
    return near(a, b, kCompareTolerance);
}

bool v2feq(const TVec2f& a, const TVec2f& b) {
    return allNear({a.x, a.y}, {b.x, b.y}, kCompareTolerance);
}

bool v3feq(const TVec3f& a, const TVec3f& b) {
    return allNear({a.x, a.y, a.z}, {b.x, b.y, b.z}, kCompareTolerance);
}

bool veq(const TVec3f& a, const TVec3f& b) {
    return v3feq(a, b);
}

bool v4feq(const TVec4f& a, const TVec4f& b) {
    return allNear({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, kCompareTolerance);
}

// Signs count: q and -q describe the same rotation but normally compare as different.
bool qeq(const TQuat4f& a, const TQuat4f& b) {
    return allNear({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, kCompareTolerance);
}

bool t2feq(const TTexCoord2f& a, const TTexCoord2f& b) {
    return allNear({a.s, a.t}, {b.s, b.t}, kCompareTolerance);
}

bool t3feq(const TTexCoord3f& a, const TTexCoord3f& b) {
    return allNear({a.s, a.t, a.r}, {b.s, b.t, b.r}, kCompareTolerance);
}

bool t4feq(const TTexCoord4f& a, const TTexCoord4f& b) {
    return allNear({a.s, a.t, a.r, a.q}, {b.s, b.t, b.r, b.q}, kCompareTolerance);
}

bool c3feq(const TColor3f& a, const TColor3f& b) {
    return allNear({a.r, a.g, a.b}, {b.r, b.g, b.b}, kColorTolerance);
}

bool c4feq(const TColor4f& a, const TColor4f& b) {
    return allNear({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a}, kColorTolerance);
}

}  // namespace kx::math
