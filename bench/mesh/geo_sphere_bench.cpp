// Building a geodesic sphere of each depth (vertex merging through the buckets on z), and
// finding the surface point in a direction: TEvaluatorSphere::Evaluate walks the subdivision
// trees; the peer tests the segment against every triangle of the mesh.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "math/plane.h"
#include "math/vector.h"
#include "mesh/evaluator_sphere.h"
#include "mesh/geo_sphere.h"

namespace {

using kx::math::TVec3f;
using kx::mesh::TEvaluatorSphere;
using kx::mesh::TGeoSphere;

// Times building a geodesic sphere and then two ways of finding where a line from its centre meets
// the surface. The build benchmark makes a new sphere in each iteration and reports its triangle
// count, 20 at depth 0 and four times as many with each further depth. Both search benchmarks
// cycle through the same 256 directions on a sphere that is built once per depth and kept, so they
// can be compared at equal depth.
void BM_GeoSphereBuild(benchmark::State& state) {
    const auto depth = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        TGeoSphere sphere(depth);
        benchmark::DoNotOptimize(sphere.Vertices().data());
    }
    state.counters["triangles"] = static_cast<double>(20 << (2 * depth));
}
BENCHMARK(BM_GeoSphereBuild)->DenseRange(0, TGeoSphere::kMaxDepth)->Unit(benchmark::kMillisecond);

std::vector<TVec3f> directions() {
    // Normally distributed components, once normalised, point evenly in all directions; the fixed
    // seed gives both benchmarks the same list.
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    std::vector<TVec3f> result(256);
    for (TVec3f& d : result)
        d = kx::math::VectorNormalizeVec({normal(random), normal(random), normal(random)});
    return result;
}

TEvaluatorSphere& sphereOfDepth(std::int32_t depth) {
    // One empty slot per depth from 0 to kMaxDepth, filled on first use, since the library may
    // call a benchmark function several times.
    static std::vector<std::unique_ptr<TEvaluatorSphere>> spheres(TGeoSphere::kMaxDepth + 1);
    auto& sphere = spheres[static_cast<std::size_t>(depth)];
    if (!sphere) {
        sphere = std::make_unique<TEvaluatorSphere>(1, false);
        sphere->BuildGeoSphere(depth, false);
        sphere->BuildEvaluatorSphere();
        sphere->Compile();
        kx::scene::UpdateGlobalMatrix(*sphere);
    }
    return *sphere;
}

void BM_EvaluateThroughTheTrees(benchmark::State& state) {
    const TEvaluatorSphere& sphere = sphereOfDepth(static_cast<std::int32_t>(state.range(0)));
    const std::vector<TVec3f> targets = directions();
    std::size_t i = 0;
    for (auto _ : state) {
        TVec3f out{};
        sphere.Evaluate(kx::math::VectorScale(targets[i++ % targets.size()], 1000), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EvaluateThroughTheTrees)->Arg(3)->Arg(5)->Arg(7);

// The peer: the first triangle the segment from the centre crosses.
void BM_EvaluateEveryTriangle(benchmark::State& state) {
    const TEvaluatorSphere& sphere = sphereOfDepth(static_cast<std::int32_t>(state.range(0)));
    const std::vector<TVec3f> targets = directions();
    const auto vertices = sphere.GetMesh()->vertices();
    const auto triangles = sphere.GetMesh()->triangles();
    std::size_t i = 0;
    for (auto _ : state) {
        // The segment runs from the centre to a tenth beyond BRad.
        const TVec3f end = kx::math::VectorScale(targets[i++ % targets.size()], sphere.BRad * 1.1f);
        TVec3f out{};
        for (const auto& t : triangles) {
            // The intersection test isn't given the triangle, so it relies on the plane prepared
            // just before it; the two calls must stay together in this order.
            kx::math::PlanePrepareTri(vertices, t);
            if (kx::math::PlaneIntersectLine({0, 0, 0}, end, out)) break;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EvaluateEveryTriangle)->Arg(3)->Arg(5)->Arg(7);

}  // namespace

BENCHMARK_MAIN();
