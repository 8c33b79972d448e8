// Scalar helpers: tolerant zero test, the inverse trigonometric functions of the script library,
// binomial coefficients, a guarded power, and the short number format used for on-screen values.
#pragma once

#include <cstdint>
#include <string>

namespace kx::math {

// Angles of the matrix and axis functions are in degrees.
inline constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
inline constexpr long double kRadiansToDegrees = 57.295779513082320877L;

bool NearZero(float x);

// Radians. Arguments outside [-1, 1] give NaN, as the square root of a negative number does.
long double ArcCos(long double x);
long double ArcSin(long double x);
long double ArcTan2(long double y, long double x);

// N over K. Zero when K is outside 0..N, N is negative, or the coefficient does not fit in int32.
std::int32_t BinComb(std::int32_t n, std::int32_t k);

float kxPower(float base, float exponent);

// Three significant digits, '.' as decimal separator; "0" for anything that would need an exponent.
std::string f2s(float x);

}  // namespace kx::math
