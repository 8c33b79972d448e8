// The operations of Calc, Compare, Neg, BoolNot, IntNot, Inc and Dec on plain numbers, each
// written once. The type-dispatching operations of arith.cpp compute through them, and so do
// the typed shortcuts of the pre-decoded interpreter, which pick one of these for the types an
// instruction meets.
//
// Integers are computed on unsigned bits, so that no case is undefined in C++ (overflow, the
// minimum divided by -1, shifts by the width or more); the operand types decide only how values
// are widened before and truncated after.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

namespace kx::script {

// Operator bytes of Calc.
enum class CalcOp : uint8_t { Add, Subtract, Multiply, Divide, Modulo, Shl, Shr, And, Or, Xor, ClassCheck };
// Operator bytes of Compare.
enum class CompareOp : uint8_t { GreaterEqual, LessEqual, Greater, Less, NotEqual, Equal, In, Is };

// ---- integers ----

// dest op source on 32- or 64-bit unsigned bits for the operators Add to Xor. `isSigned` picks
// signed division and remainder (64-bit division is always signed). Shift counts are taken
// modulo 32 in 32 bits; in 64 bits a count of 64 or more gives 0. False for a division or
// remainder by zero, which leaves `result` alone: the caller raises the division fault (or
// hands the instruction to the code that raises it).
template <CalcOp kOp, typename U>
[[gnu::always_inline]] inline bool integerOp(U d, U s, bool isSigned, U& result) {
    static_assert(std::is_same_v<U, uint32_t> || std::is_same_v<U, uint64_t>);
    using S = std::make_signed_t<U>;
    constexpr bool kWide = sizeof(U) == 8;
    if constexpr (kOp == CalcOp::Add) {
        result = d + s;
    } else if constexpr (kOp == CalcOp::Subtract) {
        result = d - s;
    } else if constexpr (kOp == CalcOp::Multiply) {
        result = d * s;
    } else if constexpr (kOp == CalcOp::Divide || kOp == CalcOp::Modulo) {
        if (s == 0) return false;
        constexpr bool kRemainder = kOp == CalcOp::Modulo;
        if (isSigned || kWide) {
            if (s == static_cast<U>(-1)) {
                // x / -1 is the negation (the minimum stays itself); x mod -1 is 0.
                result = kRemainder ? U{0} : U{0} - d;
            } else {
                auto a = static_cast<S>(d), b = static_cast<S>(s);
                result = static_cast<U>(kRemainder ? a % b : a / b);
            }
        } else {
            result = kRemainder ? d % s : d / s;
        }
    } else if constexpr (kOp == CalcOp::Shl) {
        if constexpr (kWide) {
            result = s >= 64 ? U{0} : d << s;
        } else {
            result = d << (s & 31);
        }
    } else if constexpr (kOp == CalcOp::Shr) {
        if constexpr (kWide) {
            result = s >= 64 ? U{0} : d >> s;
        } else {
            result = d >> (s & 31);
        }
    } else if constexpr (kOp == CalcOp::And) {
        result = d & s;
    } else if constexpr (kOp == CalcOp::Or) {
        result = d | s;
    } else {
        static_assert(kOp == CalcOp::Xor);
        result = d ^ s;
    }
    return true;
}

// The same with the operator known only at run time; operators past Xor leave d unchanged.
template <typename U>
inline bool integerOp(CalcOp op, U d, U s, bool isSigned, U& result) {
    switch (op) {
        case CalcOp::Add:
            return integerOp<CalcOp::Add>(d, s, isSigned, result);
        case CalcOp::Subtract:
            return integerOp<CalcOp::Subtract>(d, s, isSigned, result);
        case CalcOp::Multiply:
            return integerOp<CalcOp::Multiply>(d, s, isSigned, result);
        case CalcOp::Divide:
            return integerOp<CalcOp::Divide>(d, s, isSigned, result);
        case CalcOp::Modulo:
            return integerOp<CalcOp::Modulo>(d, s, isSigned, result);
        case CalcOp::Shl:
            return integerOp<CalcOp::Shl>(d, s, isSigned, result);
        case CalcOp::Shr:
            return integerOp<CalcOp::Shr>(d, s, isSigned, result);
        case CalcOp::And:
            return integerOp<CalcOp::And>(d, s, isSigned, result);
        case CalcOp::Or:
            return integerOp<CalcOp::Or>(d, s, isSigned, result);
        case CalcOp::Xor:
            return integerOp<CalcOp::Xor>(d, s, isSigned, result);
        default:
            result = d;
            return true;
    }
}

// ---- reals ----

// dest op source for Add to Divide in the precision of R. Division by zero gives an infinity or
// NaN: floating-point faults are masked for the whole process.
template <CalcOp kOp, typename R>
[[gnu::always_inline]] inline R realOp(R d, R s) {
    if constexpr (kOp == CalcOp::Add) {
        return d + s;
    } else if constexpr (kOp == CalcOp::Subtract) {
        return d - s;
    } else if constexpr (kOp == CalcOp::Multiply) {
        return d * s;
    } else {
        static_assert(kOp == CalcOp::Divide);
        return d / s;
    }
}

template <typename R>
inline R realOp(CalcOp op, R d, R s) {
    switch (op) {
        case CalcOp::Add:
            return realOp<CalcOp::Add>(d, s);
        case CalcOp::Subtract:
            return realOp<CalcOp::Subtract>(d, s);
        case CalcOp::Multiply:
            return realOp<CalcOp::Multiply>(d, s);
        default:
            return realOp<CalcOp::Divide>(d, s);
    }
}

// ---- comparisons ----

// How a left value relates to a right one, as one bit each: less, equal, greater, unordered (a
// NaN on either side).
enum OrderBit : uint8_t { kLess = 1, kEqual = 2, kGreater = 4, kUnordered = 8 };

template <typename T>
[[gnu::always_inline]] inline uint8_t orderBit(T l, T r) {
    if constexpr (std::is_floating_point_v<T>) {
        // Without branches: the index is 0, 1, 2 for less, equal, greater and 3 when unordered.
        unsigned index = unsigned{l >= r} + unsigned{l > r} + 3u * unsigned{l != l || r != r};
        return static_cast<uint8_t>(1u << index);
    } else {
        return static_cast<uint8_t>(1u << (unsigned{l >= r} + unsigned{l > r}));
    }
}

inline uint8_t orderBit(std::partial_ordering order) {
    return order < 0 ? kLess : order == 0 ? kEqual : order > 0 ? kGreater : kUnordered;
}

// The orderings for which the operators GreaterEqual to Equal hold.
constexpr uint8_t compareMask(CompareOp op) {
    switch (op) {
        case CompareOp::GreaterEqual:
            return kEqual | kGreater;
        case CompareOp::LessEqual:
            return kLess | kEqual;
        case CompareOp::Greater:
            return kGreater;
        case CompareOp::Less:
            return kLess;
        case CompareOp::NotEqual:
            return kLess | kGreater | kUnordered;
        default:
            return kEqual;
    }
}

inline bool holds(uint8_t mask, uint8_t order) {
    return (mask & order) != 0;
}

// ---- unary operations, Inc and Dec ----

template <typename U>
[[gnu::always_inline]] inline U negateBits(U v) {
    return static_cast<U>(U{0} - v);
}
template <typename U>
[[gnu::always_inline]] inline U boolNotBits(U v) {
    return v == 0 ? U{1} : U{0};
}
template <typename U>
[[gnu::always_inline]] inline U intNotBits(U v) {
    return static_cast<U>(~v);
}
// Inc (up) and Dec in the width of U.
template <typename U>
[[gnu::always_inline]] inline U stepBits(U v, bool up) {
    return static_cast<U>(up ? v + 1u : v - 1u);
}

}  // namespace kx::script
