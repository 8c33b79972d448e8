#include "math/scalar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "math/types.h"

namespace kx::math {

bool NearZero(float x) {
    return std::fabs(x) < kTiny;
}

long double ArcCos(long double x) {
    return std::atan2(std::sqrt(1.0L - x * x), x);
}

long double ArcSin(long double x) {
    return std::atan2(x, std::sqrt(1.0L - x * x));
}

long double ArcTan2(long double y, long double x) {
    return std::atan2(y, x);
}

std::int32_t BinComb(std::int32_t n, std::int32_t k) {
    if (n < 0 || k < 0 || k > n) return 0;
    const std::int64_t steps = std::min<std::int64_t>(k, n - k);
    std::int64_t result = 1;
    // Every partial product C(n, i) is at most the final C(n, steps) while i <= n / 2, so once a
    // partial product leaves int32 the answer does, and the next multiplication cannot overflow int64.
    for (std::int64_t i = 1; i <= steps; ++i) {
        result = result * (n - steps + i) / i;
        if (result > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(result);
}

float kxPower(float base, float exponent) {
    if (exponent == 0.0f) return 1.0f;
    if (base == 0.0f) return 0.0f;
    return static_cast<float>(std::exp(static_cast<double>(exponent) * std::log(static_cast<double>(base))));
}

std::string f2s(float x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0.0f) return "0";

    // The decimal exponent after rounding to three significant digits decides the notation.
    char text[64];
    std::snprintf(text, sizeof text, "%.2e", static_cast<double>(x));
    const char* exponentText = std::strchr(text, 'e');
    const int exponent = std::atoi(exponentText + 1);
    if (exponent > 2 || exponent < -5) return "0";

    std::snprintf(text, sizeof text, "%.*f", 2 - exponent, static_cast<double>(x));
    std::string result = text;
    if (result.find_first_of(".,") != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.' || result.back() == ',') result.pop_back();
    }
    for (char& c : result)
        if (c == ',') c = '.';
    return result;
}

}  // namespace kx::math
