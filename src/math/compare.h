// Tolerant comparisons: true when every component pair differs by strictly less than the tolerance
// (kCompareTolerance, or kColorTolerance for colours).
#pragma once

#include "math/types.h"

namespace kx::math {

bool feq(float a, float b);
bool v2feq(const TVec2f& a, const TVec2f& b);
bool v3feq(const TVec3f& a, const TVec3f& b);
bool veq(const TVec3f& a, const TVec3f& b);
bool v4feq(const TVec4f& a, const TVec4f& b);
bool qeq(const TQuat4f& a, const TQuat4f& b);
bool t2feq(const TTexCoord2f& a, const TTexCoord2f& b);
bool t3feq(const TTexCoord3f& a, const TTexCoord3f& b);
bool t4feq(const TTexCoord4f& a, const TTexCoord4f& b);
bool c3feq(const TColor3f& a, const TColor3f& b);
bool c4feq(const TColor4f& a, const TColor4f& b);

}  // namespace kx::math
