/*
 * Offers scripts the C++ library's logarithm, exponential, arc tangent, digit conversion and
 * thread sleep, by registering small functions under upper-case names with their Pascal
 * declarations.
 */
#include "script/builtins/pascal_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "script/bridge/registry.h"

namespace kx::script::builtins {

std::string decimalDigits(long double x, std::int32_t count) {
    count = std::clamp<std::int32_t>(count, 1, 40);
    x = std::fabs(x);
    // Infinities and NaN give the same text as zero, so a caller that must tell them apart has to
    // test beforehand.
    if (x == 0 || !std::isfinite(x)) return std::string(static_cast<size_t>(count), '0') + "|0";
    // printf's exponent form gives exactly rounded digits: d.dddE+x.
    char buf[96];
    // One digit stands before the point, hence count - 1: 1234.5 with 5 digits prints "1.2345e+03"
    // and returns "12345|3". With at most 40 digits the text fits the buffer.
    std::snprintf(buf, sizeof buf, "%.*Le", count - 1, x);
    std::string digits;
    const char* p = buf;
    // Keeping only digits drops the decimal separator, whichever character the locale uses.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    return digits + "|" + std::to_string(exponent);
}

namespace {

long double lnOf(long double x) { return std::log(x); }
long double expOf(long double x) { return std::exp(x); }
long double arcTanOf(long double x) { return std::atan(x); }
// Blocks the calling thread; zero or a negative time returns at once.
void sleepFor(std::int32_t milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

void registerPascalSupport(Registry& reg) {
    reg.function("LN", lnOf, "function Ln(X: Extended): Extended;");
    reg.function("EXP", expOf, "function Exp(X: Extended): Extended;");
    reg.function("ARCTAN", arcTanOf, "function ArcTan(X: Extended): Extended;");
    reg.function("SLEEP", sleepFor, "procedure Sleep(Milliseconds: Integer);");
    reg.function("__DECIMALDIGITS", decimalDigits,
                 "function __DecimalDigits(X: Extended; Count: Integer): string;");
}

}  // namespace kx::script::builtins
