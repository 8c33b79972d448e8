// The expression language of parametric bodies and height fields: numbers, the variables A to Z
// (expression_state.h), PI and RND, fourteen functions of one primary and thirteen binary
// operators with fixed precedence, evaluated in extended precision.
//
// The language reads a text from left to right with quirks that stored texts depend on: an
// operator where an operand is expected stands for 0 (-2^2 is 0 - 4), an unknown character is an
// operator that drops the operand behind it (2A is 2), every parenthesised part is evaluated as a
// text of its own that clears the shared error state first, an error ends the evaluation of its
// text with 1 once the next operation is done, and every finished text maps tiny, huge and
// undefined values to 0.
//
// None of that depends on the variables: which parts of a text fail, which operands are dropped
// and where evaluation stops are fixed by the text alone. So an Expression translates a text once
// into postfix code that gives exactly the values, RND draws and final error state of reading the
// text afresh, and evaluates that code as often as a body needs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/expression_state.h"

namespace kx::scene {

// The form in which texts are evaluated: "," becomes ".", blanks and control characters go,
// "[" and "{" become "(", "]" and "}" become ")", ASCII letters become upper case.
std::string PrepareExpression(std::string_view text);

class Expression {
  public:
    explicit Expression(std::string_view prepared);

    // The value of the text with the current variables; sets the shared error state.
    double evaluate() const;

    enum class Op : std::uint8_t;
    struct Instruction {
        Op op;
        std::uint32_t index;  // the variable; the draws of FailAfterDraws
        long double value;    // the constant; the right operand of a binary operation with a constant
    };

  private:
    std::vector<Instruction> code_;
    ExpressionError finalError_ = ExpressionError::None;
    mutable std::vector<long double> stack_;
};

// Translates and evaluates once.
double EvaluateExpression(std::string_view prepared);

}  // namespace kx::scene
