// Matrix multiply, point transform and quaternion slerp: ours against GLM on the same data,
// followed by one line per pair with the time ratio (ours / GLM; below 1 means we are faster).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"
#include "../support/ratio_reporter.h"

namespace {

using namespace kx::math;

// Runs three operations through our maths library and GLM over the same random inputs and compares
// their times. The inputs are built once and shared read-only by the six benchmarks, which report
// 1,024 items per iteration. Benchmarks are registered under their function names, and main looks
// the times up by those names to print the ratios. Renaming a function therefore means changing
// the names built in main.
constexpr std::size_t kCount = 1024;  // inputs per iteration: enough to defeat constant folding

// Random inputs in both representations; TMat4f and glm::mat4 share the OpenGL memory order.
struct Inputs {
    std::vector<TMat4f> matrices;
    std::vector<glm::mat4> glmMatrices;
    std::vector<TVec3f> points;
    std::vector<glm::vec3> glmPoints;
    std::vector<TQuat4f> quaternions;
    std::vector<glm::quat> glmQuaternions;

    Inputs() {
        // A fixed seed gives the same inputs on every run.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        // One entry more than kCount, because the pairwise loops read element i + 1: the last pair
        // is 1023 and 1024.
        for (std::size_t i = 0; i < kCount + 1; ++i) {
            TMat4f m;
            for (float& e : m.m)
                e = value(rng);
            glm::mat4 g;
            // The copy is bit for bit, so both libraries multiply identical values.
            std::memcpy(&g[0][0], m.m, sizeof m.m);
            matrices.push_back(m);
            glmMatrices.push_back(g);
            const TVec3f p = {value(rng), value(rng), value(rng)};
            points.push_back(p);
            glmPoints.emplace_back(p.x, p.y, p.z);
            TQuat4f q = {value(rng), value(rng), value(rng), value(rng)};
            // Slerp works on unit quaternions, and four random components rarely have length 1.
            QuaternionNormalize(q);
            quaternions.push_back(q);
            // GLM's constructor takes w first, then x, y and z.
            glmQuaternions.emplace_back(q.w, q.x, q.y, q.z);
        }
    }
};

const Inputs& inputs() {
    // Built on the first call, which every benchmark makes before its timed loop.
    static const Inputs data;
    return data;
}

void KxMatrixMultiply(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(MatrixMultiply(in.matrices[i], in.matrices[i + 1]));
    // Counts single products, so the rate is per matrix and not per pass over the array.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// MatrixMultiply(A, B) applies A first, which is B * A in GLM's column-vector convention.
void GlmMatrixMultiply(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(in.glmMatrices[i + 1] * in.glmMatrices[i]);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void KxVectorTransform(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(VectorTransformation(in.points[i], in.matrices[i]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void GlmVectorTransform(benchmark::State& state) {
    const Inputs& in = inputs();
    // The w of 1 lets the matrix's translation act on the point, and the result's fourth component
    // is dropped.
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(glm::vec3(in.glmMatrices[i] * glm::vec4(in.glmPoints[i], 1.0f)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void KxQuaternionSlerp(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(QuaternionSlerp(in.quaternions[i], in.quaternions[i + 1], 0.3f));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void GlmQuaternionSlerp(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        for (std::size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(glm::slerp(in.glmQuaternions[i], in.glmQuaternions[i + 1], 0.3f));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

BENCHMARK(KxMatrixMultiply);
BENCHMARK(GlmMatrixMultiply);
BENCHMARK(KxVectorTransform);
BENCHMARK(GlmVectorTransform);
BENCHMARK(KxQuaternionSlerp);
BENCHMARK(GlmQuaternionSlerp);

// The console report, and the CPU time of every run kept by name for the ratios.
}  // namespace

int main(int argc, char** argv) {
    // CPU time leaves out the moments when the process waits for a core.
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Cpu);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    // MatrixMultiply, for example, compares KxMatrixMultiply with GlmMatrixMultiply.
    for (const std::string operation : {"MatrixMultiply", "VectorTransform", "QuaternionSlerp"})
        reporter.printRatio(operation + " kx / glm", "Kx" + operation, "Glm" + operation);
    return 0;
}
