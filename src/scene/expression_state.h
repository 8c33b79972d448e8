// The process-wide state every expression evaluation shares: the 26 variables A to Z, the error
// code of the last evaluation and the source of RND. Parametric bodies write the variables while
// they generate, height fields write X and Y, and every evaluation reads them; they keep their
// values between evaluations. Main thread only: nothing here is synchronised.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kx::scene {

enum class ExpressionError : std::uint16_t {
    None = 0,
    BadNumber = 1,        // a number that does not convert, or an empty text
    MissingClose = 2,     // "(" without its ")"
    UnexpectedClose = 3,  // ")" where an operand was expected
    UnknownName = 4,
};

struct ExpressionState {
    std::array<double, 26> variables{};  // index 0 is A
    ExpressionError error = ExpressionError::None;
    // One draw in [0, 1) per RND; the player connects it to the framework's RANDOM generator.
    std::function<double()> random;
};

ExpressionState& expressionState();

// The variable of an ASCII letter in either case; null for any other character.
double* expressionVariable(char letter);

// One RND draw: the connected source, or the state's own generator when none is connected.
double expressionRandom();
// The state's own generator (a 32-bit linear congruential one), for programs without a player.
double ownExpressionRandom();

}  // namespace kx::scene
