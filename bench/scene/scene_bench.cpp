// CreateShadowInfo of a closed 100,000-triangle mesh (edge neighbours, planes), and one frame of
// UpdateGlobalMatrix plus Display over 10,000 objects in 100 shown trees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mesh/mesh.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace {

using kx::math::TVec3f;
using kx::mesh::TMesh;
using kx::scene::TObj;

// A closed tube (a torus) of rings x segments quads, two triangles each.
std::unique_ptr<TMesh> torus(int rings, int segments) {
    auto mesh = std::make_unique<TMesh>();
    mesh->CreateVertices(rings * segments);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The angle steps by a full turn over rings, so the last ring stops one step short of
            // the first; the gap is closed by the indices and not by duplicate vertices.
            const float u = 6.2831853f * static_cast<float>(r) / static_cast<float>(rings);
            const float v = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
            mesh->SetVert(r * segments + s, (3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u),
                          std::sin(v));
        }
    // The remainders wrap the last ring and the last segment back onto the first, which closes the
    // surface: with 250 rings, at(250, s) is at(0, s). Without the wrap the tube would have open
    // edges, and the edge neighbour search would have less to match.
    auto at = [&](int r, int s) { return (r % rings) * segments + s % segments; };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The two triangles share the diagonal from (r, s) to (r + 1, s + 1) and run along it
            // in opposite directions, so the winding agrees over the whole mesh.
            mesh->NextTri(at(r, s), at(r + 1, s), at(r + 1, s + 1));
            mesh->NextTri(at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
    return mesh;
}

void BM_CreateShadowInfo100kTriangles(benchmark::State& state) {
    const auto mesh = torus(250, 200);  // 100,000 triangles
    for (auto _ : state) {
        mesh->CreateShadowInfo();
        benchmark::DoNotOptimize(mesh->shadowInfo().data());
    }
    state.counters["triangles"] = mesh->GetTriNum();
}
BENCHMARK(BM_CreateShadowInfo100kTriangles)->Unit(benchmark::kMillisecond);

void BM_UpdateAndDisplay10kObjects(benchmark::State& state) {
    kx::scene::RendererState& renderer = kx::scene::rendererState();
    std::vector<std::unique_ptr<TObj>> roots;
    for (int r = 0; r < 100; ++r) {
        auto root = std::make_unique<TObj>();
        root->SetPos(static_cast<float>(r), 0, -50);
        root->BRad = 1;
        for (int c = 0; c < 99; ++c) {
            auto* child = new TObj;
            child->SetPos(0, static_cast<float>(c % 10), static_cast<float>(c / 10));
            child->RotateCoord(static_cast<float>(c), 0, 0);
            child->BRad = 0.5f;
            child->ShadowMode = c % 7 == 0 ? 1 : 0;
            child->Transparency = c % 13 == 0 ? 1 : 0;
            root->AddChild(child);
        }
        // Moving the unique_ptr into roots leaves the object at its address, so the pointer given
        // here stays good until roots is destroyed at the end of the function.
        kx::scene::ShowObj(root.get());
        roots.push_back(std::move(root));
    }
    for (auto _ : state) {
        // Clearing first drops what the previous iteration collected, so the caster count read
        // after the loop is that of one frame.
        renderer.frame.clear();
        renderer.shown.forEach([](TObj* root) { kx::scene::UpdateGlobalMatrix(*root); });
        renderer.shown.forEach([](TObj* root) { root->Display(); });
        benchmark::DoNotOptimize(renderer.frame.shadowCasters().data());
    }
    // 100 roots plus 100 x 99 children.
    state.counters["objects"] = 10000;
    state.counters["casters"] = static_cast<double>(renderer.frame.shadowCasters().size());
}
BENCHMARK(BM_UpdateAndDisplay10kObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
