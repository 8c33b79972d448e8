// A body of 1,000,000 vertices built through its deduplicating pools (positions entered with
// VertIndex into one triangle list), against inserting the same vertices into a
// std::unordered_map keyed on the quantised values; then the time ratio (ours / map).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "../support/ratio_reporter.h"
#include "scene/base_body.h"
#include "scene/primitive_topology.h"

namespace {

using kx::math::TVec3f;
using kx::scene::Primitive;
using kx::scene::TBaseBody;

// Welds the same million points twice, through TBaseBody::VertIndex and through a hand-written
// hash map, and compares CPU times. Both benchmarks fetch positions() before their loops, so
// generating the input is not timed. Each iteration starts with an empty body or map, so growth
// counts on both sides. The map side rounds every coordinate with quantised() and then compares
// and hashes the raw bytes of the Key.
constexpr std::size_t kVertices = 1'000'000;

// Positions of a rippled surface: about one in eight repeats an earlier position, as shared
// corners of neighbouring primitives do.
const std::vector<TVec3f>& positions() {
    static const std::vector<TVec3f> points = [] {
        // The fixed seed gives the same points on every run.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> pick(0, 7);
        std::vector<TVec3f> v;
        v.reserve(kVertices);
        for (std::size_t i = 0; i < kVertices; ++i) {
            if (i > 0 && pick(rng) == 0) {
                // i / 2 is below i for any i above 0, so the entry exists: point 10 may repeat
                // point 5.
                v.push_back(v[i / 2]);
                continue;
            }
            // A grid 1000 points wide with a step of 0.01: i = 2345 gives x = 3.45 and y = 0.02.
            const float x = static_cast<float>(i % 1000) * 0.01f, y = static_cast<float>(i / 1000) * 0.01f;
            v.push_back({x, y, std::sin(x) * std::cos(y)});
        }
        return v;
    }();
    return points;
}

void KxBodyPools(benchmark::State& state) {
    const std::vector<TVec3f>& points = positions();
    for (auto _ : state) {
        TBaseBody body;
        Primitive p;
        p.Mode = kx::scene::kTriangles;
        p.VertIdx().reserve(points.size());
        for (const TVec3f& v : points)
            p.VertIdx().push_back(body.VertIndex(v));
        p.VertexCount = static_cast<std::int32_t>(points.size());
        body.Primitives.push_back(std::move(p));
        benchmark::DoNotOptimize(body.GetVertNum());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}

// Comparing bytes works because three floats leave no padding, but it tells -0 from +0, so keys
// must come from quantised().
struct Key {
    float x, y, z;
    bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof(Key)) == 0; }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::uint32_t bits[3];
        std::memcpy(bits, &k, sizeof bits);
        return std::hash<std::uint64_t>{}((std::uint64_t{bits[0]} << 32 | bits[1]) * 31 + bits[2]);
    }
};

float quantised(float c) {
    // Rounds to thousandths: 1.2344 becomes 1.234. Adding 0.0 turns a negative zero, such as
    // -0.0004 rounds to, into +0.
    return static_cast<float>(std::nearbyint(static_cast<double>(c) * 1000) / 1000 + 0.0);
}

void UnorderedMapPools(benchmark::State& state) {
    const std::vector<TVec3f>& points = positions();
    for (auto _ : state) {
        std::unordered_map<Key, std::int32_t, KeyHash> index;
        std::vector<Key> pool;
        std::vector<std::int32_t> indexes;
        indexes.reserve(points.size());
        for (const TVec3f& v : points) {
            const Key key{quantised(v.x), quantised(v.y), quantised(v.z)};
            // The pool size is the index a new key would get; a key already present keeps its
            // first index.
            const auto [it, added] = index.try_emplace(key, static_cast<std::int32_t>(pool.size()));
            if (added) pool.push_back(key);
            indexes.push_back(it->second);
        }
        benchmark::DoNotOptimize(pool.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}

BENCHMARK(KxBodyPools)->Unit(benchmark::kMillisecond);
BENCHMARK(UnorderedMapPools)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Cpu);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("body pools kx / unordered_map", "KxBodyPools", "UnorderedMapPools");
    return 0;
}
