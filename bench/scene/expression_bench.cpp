// A 1,000-character height formula evaluated over a 512 x 512 grid: our expression language
// against the same formula compiled as C++ in the same extended precision (and, for scale, in
// double), followed by the time ratios (ours / C++; below 1 means we are faster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../support/ratio_reporter.h"
#include "scene/expression.h"

namespace {

using kx::scene::Expression;
using kx::scene::expressionState;
using kx::scene::PrepareExpression;

constexpr int kGrid = 512;

// One formula, written once: stringified it is the script's text, expanded it is C++ over the
// functions below. It sticks to what reads the same in both (no ^, & or |, no integer division).
#define TERM(a, b, c)                                                                    \
    SIN(X* a + Y * b) * COS(X* b - Y * a) * 0.125 + (X * c - Y) * (X + Y * c) * 0.0625 + \
        SQRT(ABS(X* a - Y * b) + 1) * 0.03125 - (X > Y * c) * 0.25 + EXP(0 - (X * X + Y * Y) * c) * 0.5
#define FORMULA                                                                            \
    (TERM(360, 180, 0.5) + TERM(720, 90, 1.5) + TERM(45, 270, 2.5) + TERM(120, 60, 0.75) + \
     TERM(30, 450, 1.25) + TERM(210, 15, 3.5) + TERM(540, 35, 0.25)) *                     \
        (1 + ATAN(X - Y) * 0.1 + ABS(Y) * 0.01)
#define STRINGIFY2(x) #x
#define STRINGIFY(x) STRINGIFY2(x)

template <typename R>
struct Functions {
    static constexpr R kDegree = static_cast<R>(3.141592653589793238462643383279502884L) / 180;
    static R SIN(R x) { return std::sin(x * kDegree); }
    static R COS(R x) { return std::cos(x * kDegree); }
    static R SQRT(R x) { return std::sqrt(x); }
    static R ABS(R x) { return std::fabs(x); }
    static R EXP(R x) { return std::exp(x); }
    static R ATAN(R x) { return std::atan(x); }
    static R formula(R X, R Y) { return FORMULA; }
};

template <typename R>
R formula(R x, R y) {
    return Functions<R>::formula(x, y);
}

double gridCoordinate(int i) {
    return -1.0 + 2.0 * i / kGrid;
}

void KxExpressionGrid(benchmark::State& state) {
    const std::string text = PrepareExpression(STRINGIFY(FORMULA));
    const Expression expression(text);
    double& x = expressionState().variables['X' - 'A'];
    double& y = expressionState().variables['Y' - 'A'];
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kGrid; ++i) {
            y = gridCoordinate(i);
            for (int j = 0; j < kGrid; ++j) {
                x = gridCoordinate(j);
                sum += expression.evaluate();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["characters"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

template <typename R>
void CppFormulaGrid(benchmark::State& state) {
    for (auto _ : state) {
        R sum = 0;
        for (int i = 0; i < kGrid; ++i) {
            R y = static_cast<R>(gridCoordinate(i));
            benchmark::DoNotOptimize(y);
            for (int j = 0; j < kGrid; ++j)
                sum += formula<R>(static_cast<R>(gridCoordinate(j)), y);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void CppExtendedGrid(benchmark::State& state) {
    CppFormulaGrid<long double>(state);
}
void CppDoubleGrid(benchmark::State& state) {
    CppFormulaGrid<double>(state);
}

// The translation must give what the C++ formula gives, or the comparison is void.
bool sameValues() {
    const Expression expression(PrepareExpression(STRINGIFY(FORMULA)));
    for (int i = 0; i < kGrid; i += 37) {
        expressionState().variables['X' - 'A'] = gridCoordinate(i);
        expressionState().variables['Y' - 'A'] = gridCoordinate(kGrid - 1 - i);
        const double ours = expression.evaluate();
        const auto theirs = formula<long double>(gridCoordinate(i), gridCoordinate(kGrid - 1 - i));
        if (std::fabs(ours - theirs) > 1e-9 * (1 + std::fabs(theirs))) {
            std::printf("values differ at %d: %.17g against %.17Lg\n", i, ours, theirs);
            return false;
        }
    }
    return true;
}

BENCHMARK(KxExpressionGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(CppExtendedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(CppDoubleGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!sameValues()) return 1;
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Cpu);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("expression grid kx / C++ extended", "KxExpressionGrid", "CppExtendedGrid");
    reporter.printRatio("expression grid kx / C++ double", "KxExpressionGrid", "CppDoubleGrid");
    return 0;
}
