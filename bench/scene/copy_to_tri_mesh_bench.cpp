// CopyToTriMesh of a body of 100,000 triangles (200 triangle strips over a rippled grid, with
// normals and one texture set; neighbouring strips share their rows, so about two thirds of the
// corners weld), against a plain C++ peer that welds only corners with identical pool indexes
// through a std::unordered_map: the least any weld of this body can cost. Then the time ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "../support/ratio_reporter.h"
#include "mesh/mesh.h"
#include "mesh/tri_mesh.h"
#include "scene/body.h"
#include "scene/primitive_topology.h"

namespace {

using kx::math::TVec3f;
using kx::scene::Primitive;
using kx::scene::TBody;

// Builds one rippled body in grid() and welds it in two ways, through CopyToTriMesh and through a
// map keyed on pool indexes. Both benchmarks share that body and take it before their loops, so
// building it is not timed. Each iteration fills new containers, and both sides count kTriangles
// items. main runs the two and prints the ratio of their CPU times.
constexpr std::int32_t kColumns = 501;  // points per row: 500 triangles per strip
constexpr std::int32_t kStrips = 200;
// A strip has 2 * 501 = 1002 corners and therefore 1000 triangles, so 200 strips give 200,000.
constexpr std::int64_t kTriangles = std::int64_t{kStrips} * 2 * (kColumns - 1);

TVec3f surface(float x, float y) {
    return {x, y, 0.1f * std::sin(4 * x) * std::cos(3 * y)};
}

// The normal is (-dz/dx, -dz/dy, 1) of surface(), left at its natural length rather than
// normalised.
TVec3f surfaceNormal(float x, float y) {
    return {-0.4f * std::cos(4 * x) * std::cos(3 * y), 0.3f * std::sin(4 * x) * std::sin(3 * y), 1};
}

TBody& grid() {
    // Built on the first call and never deleted, so the reference stays valid for both benchmarks.
    static TBody* const body = [] {
        auto* b = new TBody;
        for (std::int32_t row = 0; row < kStrips; ++row) {
            Primitive p;
            p.Mode = kx::scene::kTriangleStrip;
            for (std::int32_t column = 0; column < kColumns; ++column)
                for (const std::int32_t r : {row, row + 1}) {
                    // r takes row, then row + 1, which gives the zigzag order of a strip. The
                    // upper points of one strip and the lower points of the next use the same r,
                    // so their values are identical.
                    const float x = static_cast<float>(column) * 0.01f, y = static_cast<float>(r) * 0.01f;
                    // The three lists grow in step: entry j of each describes the same corner, and
                    // IndexKeyWeld reads them that way.
                    p.VertIdx().push_back(b->VertIndex(surface(x, y)));
                    p.list(kx::scene::kNormalChannel).push_back(b->NormIndex(surfaceNormal(x, y)));
                    p.list(kx::scene::texCoordChannel(0))
                        .push_back(b->TexCoordIndex(0, {x / 5, y / 2, 0, 1}));
                }
            // Equals the number of entries pushed to each list, 1002.
            p.VertexCount = 2 * kColumns;
            b->Primitives.push_back(std::move(p));
        }
        return b;
    }();
    return *body;
}

void KxCopyToTriMesh(benchmark::State& state) {
    TBody& body = grid();
    std::int32_t vertices = 0;
    for (auto _ : state) {
        kx::mesh::TTriMesh mesh;
        body.CopyToTriMesh(&mesh, false, false);
        // Kept from the last iteration for the counter, which shows how far the corners were
        // welded.
        vertices = mesh.GetMesh()->GetVertNum();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// The peer: corners with the same three pool indexes become one vertex.
struct CornerKey {
    std::int32_t position, normal, texCoord;
    bool operator==(const CornerKey&) const = default;
};

struct CornerKeyHash {
    std::size_t operator()(const CornerKey& k) const {
        // The casts through uint32_t keep a negative index from spreading its sign bits over the
        // other half of the word.
        return std::hash<std::uint64_t>{}(
            (std::uint64_t(std::uint32_t(k.position)) << 32 | std::uint32_t(k.normal)) * 31 +
            std::uint32_t(k.texCoord));
    }
};

void IndexKeyWeld(benchmark::State& state) {
    const TBody& body = grid();
    for (auto _ : state) {
        std::unordered_map<CornerKey, std::int32_t, CornerKeyHash> vertexOf;
        std::vector<float> positions, normals, texCoords;
        std::vector<kx::math::TTriIndices> triangles;
        for (const Primitive& p : body.Primitives) {
            auto corner = [&](std::int32_t j) {
                const CornerKey key{p.VertIdx()[std::size_t(j)],
                                    p.list(kx::scene::kNormalChannel)[std::size_t(j)],
                                    p.list(kx::scene::texCoordChannel(0))[std::size_t(j)]};
                // Each vertex adds three floats, so size / 3 is the next vertex number: with 6
                // floats stored, a new corner becomes vertex 2.
                const auto [it, added] = vertexOf.try_emplace(key, std::int32_t(positions.size() / 3));
                if (added) {
                    const auto v = body.verts().entry(key.position);
                    const auto n = body.pool(kx::scene::kNormalChannel).entry(key.normal);
                    const auto t = body.pool(kx::scene::texCoordChannel(0)).entry(key.texCoord);
                    positions.insert(positions.end(), v.begin(), v.end());
                    normals.insert(normals.end(), n.begin(), n.end());
                    // Only the first two of the four stored texture components are kept.
                    texCoords.insert(texCoords.end(), t.begin(), t.begin() + 2);
                }
                return it->second;
            };
            // Turns the strip into triples of corner numbers within p; corner() then maps each to
            // a welded vertex.
            kx::scene::forEachTriangle(p.Mode, p.VertexCount,
                                       [&](std::int32_t a, std::int32_t b, std::int32_t c) {
                                           kx::math::TTriIndices t;
                                           t[0] = corner(a);
                                           t[1] = corner(b);
                                           t[2] = corner(c);
                                           triangles.push_back(t);
                                       });
        }
        benchmark::DoNotOptimize(triangles.data());
        benchmark::DoNotOptimize(positions.size());
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// No real-time or minimum-time options, so the run names stay the bare function names that main
// passes to printRatio.
BENCHMARK(KxCopyToTriMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexKeyWeld)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Cpu);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("CopyToTriMesh kx / index-key weld", "KxCopyToTriMesh", "IndexKeyWeld");
    return 0;
}
