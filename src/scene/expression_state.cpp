/*
 * Keeps the shared evaluation state in one function-local object, created on first use, which
 * variable lookups and RND draws both go through.
 */
#include "scene/expression_state.h"

namespace kx::scene {

ExpressionState& expressionState() {
    static ExpressionState state;
    return state;
}

double* expressionVariable(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return nullptr;
    return &expressionState().variables[static_cast<std::size_t>(letter - 'A')];
}

double expressionRandom() {
    const ExpressionState& state = expressionState();
    return state.random ? state.random() : ownExpressionRandom();
}

double ownExpressionRandom() {
    static std::uint32_t seed = 0;
    // Unsigned wraparound supplies the modulus 2^32; from seed 0 the first draw is 1 / 4294967296.
    seed = seed * 134775813u + 1u;
    return static_cast<double>(seed) / 4294967296.0;
}

}  // namespace kx::scene
