// LoadScene of a 200,000-triangle scene as the player loads it (the scene section decompressed
// through the package's stream, the records read, the objects and assets made and linked) against
// decompressing the same section with libbz2 in one call and reading every byte it gave: the
// ratio is what the loader adds to the decompression. Prints one "ratio ..." line.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

#include "mesh/evaluator_2d.h"
#include "mesh/mesh_edit.h"
#include "mesh/tri_mesh.h"
#include "package/package_file.h"
#include "package/package_stream.h"
#include "package/package_writer.h"
#include "render/asset_registries.h"
#include "render/material.h"
#include "render/scene_file.h"
#include "render/scene_loader.h"

namespace {

using kx::math::TTriIndices;
using kx::math::TVec3f;

// 20 objects of 10,000 triangles give the 200,000 that PairedLoad checks for.
constexpr int kObjects = 20;
constexpr int kColumns = 50, kRows = 100;  // 2 x 50 x 100 = 10,000 triangles per object

// A rippled sheet of kColumns x kRows quads with normals and texture coordinates.
void buildSheet(kx::mesh::TTriMesh& obj, int seed) {
    std::vector<TVec3f> vertices, normals;
    std::vector<float> uv;
    // Both bounds are inclusive because a row of 50 quads needs 51 vertices; the sheet has 51 x
    // 101 = 5,151.
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float x = static_cast<float>(c) * 0.1f, z = static_cast<float>(r) * 0.1f;
            // The seed shifts the phase of the ripple, so the objects do not all carry the same
            // vertex data into the compressor.
            vertices.push_back({x, 0.3f * std::sin(x * 3 + static_cast<float>(seed)) * std::cos(z * 2), z});
            normals.push_back({0, 1, 0});
            uv.insert(uv.end(), {static_cast<float>(c) / kColumns, static_cast<float>(r) / kRows});
        }
    std::vector<TTriIndices> triangles;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // A row holds kColumns + 1 vertices, so d and e lie one row below a and b. For r = 1,
            // c = 0 the corners are a = 51, b = 52, d = 102, e = 103.
            const int a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
            triangles.push_back({{a, d, e}});
            triangles.push_back({{a, e, b}});
        }
    obj.SetMesh(kx::mesh::meshOf(vertices, triangles));
    obj.arrays.Normals = std::move(normals);
    obj.arrays.TexUnits = 1;
    obj.arrays.TexCoords[0] = {kx::mesh::kTexture0, 2, std::move(uv)};
    // The second argument is the index of the last triangle, 9,999, and not the count.
    obj.addTriList(0, static_cast<std::int32_t>(triangles.size()) - 1);
}

// The scene section in a file of its own, as a package stores it.
std::filesystem::path writeScene() {
    kx::render::SceneContent content;
    kx::mesh::TEvaluator2D root;
    root.SetDimensions(16, 16, -40, -40, 80, 80);
    content.root = &root;
    // The content holds plain pointers into these two vectors and to root, so all of them must
    // live until writeSceneFile has returned. The objects are on the heap, so growth of the
    // vectors does not move them.
    std::vector<std::unique_ptr<kx::render::TMaterial>> materials;
    std::vector<std::unique_ptr<kx::mesh::TTriMesh>> objects;
    for (int i = 0; i < kObjects; ++i) {
        materials.push_back(std::make_unique<kx::render::TMaterial>());
        materials.back()->SetName("Material" + std::to_string(i));
        content.materials.push_back(materials.back().get());
        objects.push_back(std::make_unique<kx::mesh::TTriMesh>());
        objects.back()->SetName("Sheet" + std::to_string(i));
        // The sheets are 5 wide and 10 deep, so steps of 6 and 11 leave a gap of 1 between them.
        // Sheet 7 lies at x = 12, z = 11.
        objects.back()->Position = {static_cast<float>(i % 5) * 6, 0, static_cast<float>(i / 5) * 11};
        buildSheet(*objects.back(), i);
        content.objects.push_back({kx::render::SceneClass::TriMesh, objects.back().get(), {}});
        // The link refers to both ends by name, so these strings must match the names set above
        // exactly.
        content.links.push_back({kx::render::LinkType::ObjectShader, "Sheet" + std::to_string(i), 0,
                                 "Material" + std::to_string(i)});
    }
    const std::string section = kx::package::compressSection(kx::render::writeSceneFile(content));
    // The process id in the name keeps two benchmarks running at once from writing the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("kx_scene_bench_" + std::to_string(::getpid()) + ".kxscene");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone opens the path.
    std::ofstream(path, std::ios::binary) << section;
    return path;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What bzip2 -d does with the section, and a pass over every byte it gave.
double decompressSeconds(const std::filesystem::path& path, std::size_t contentSize) {
    // The clock starts before the file is opened, as in loadSeconds, so both sides of the ratio
    // pay for reading it.
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    std::string compressed{std::istreambuf_iterator<char>(in), {}};
    std::string content(contentSize, '\0');
    // On the call this is the capacity of the buffer, and on return the number of bytes written. A
    // capacity below the real size makes libbz2 fail, so contentSize has to be measured
    // beforehand.
    auto length = static_cast<unsigned int>(content.size());
    if (BZ2_bzBuffToBuffDecompress(content.data(), &length, compressed.data(),
                                   static_cast<unsigned int>(compressed.size()), 0, 0) != BZ_OK)
        return -1;
    // The sum touches every byte, and DoNotOptimize keeps the compiler from dropping the pass as
    // unused.
    const long sum = std::accumulate(content.begin(), content.end(), 0L);
    benchmark::DoNotOptimize(sum);
    return seconds(start);
}

// The player's step 13; the scene is freed outside the time.
double loadSeconds(const std::filesystem::path& path, std::size_t& triangles) {
    const auto start = std::chrono::steady_clock::now();
    const auto file = kx::package::PackageFile::open(path.string());
    // The file holds nothing but the section, so the stream covers it from offset 0 to its end.
    kx::package::DecompressionStream stream(file, 0, file->size());
    kx::mesh::TEvaluator2D* root = kx::render::LoadScene(
        kx::render::readSceneContent([&stream](char* buffer, std::size_t count) { return stream.read(buffer, count); }));
    // The time is taken before the triangles are counted and the scene is freed, so neither falls
    // into it.
    const double time = seconds(start);
    triangles = 0;
    // Only the direct children of the root are counted, which is enough because writeScene makes
    // no deeper levels.
    for (std::int32_t i = 0; i < root->GetChildren(); ++i)
        triangles += static_cast<std::size_t>(root->GetChild(i)->GetMesh()->GetTriNum());
    // The caller of LoadScene deletes the root here, and the asset registries are emptied after
    // it, so that the next iteration does not start with this one's materials.
    delete root;
    kx::render::clearAllAssets();
    return time;
}

// The values come by copy, so sorting leaves the caller's order alone. They must not be empty. For
// 15 values it answers index 7, the middle one; for an even count it takes the upper of the two
// middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PairedLoad(benchmark::State& state) {
    const std::filesystem::path path = writeScene();
    std::size_t contentSize = 0;
    {
        const auto file = kx::package::PackageFile::open(path.string());
        kx::package::DecompressionStream stream(file, 0, file->size());
        // One untimed pass through the section finds its decompressed size, which
        // decompressSeconds needs for its buffer. The block ends the stream's life before the
        // timed runs.
        contentSize = stream.skipToEnd();
    }
    std::vector<double> ratios, decodes, loads;
    std::size_t triangles = 0;
    for (auto _ : state) {
        // The two sides run back to back and are divided pair by pair, so a slow spell of the
        // machine tends to fall on both and mostly cancels in the ratio.
        const double decode = decompressSeconds(path, contentSize);
        const double load = loadSeconds(path, triangles);
        // A failed decompression gives -1, and an incomplete scene gives a count other than 2 x 50
        // x 100 x 20 = 200,000. Either ends the run, so no ratio is recorded for work that was not
        // done.
        if (decode <= 0 || triangles != 2u * kColumns * kRows * kObjects) {
            state.SkipWithError("the scene did not load");
            break;
        }
        decodes.push_back(decode);
        loads.push_back(load);
        ratios.push_back(load / decode);
    }
    // Removal comes before the early return, so the file also goes away when no pair succeeded.
    std::filesystem::remove(path);
    if (ratios.empty()) return;
    state.counters["bzip2_ms"] = median(decodes) * 1000;
    state.counters["load_ms"] = median(loads) * 1000;
    // This is the median of the per-pair ratios, which need not equal load_ms divided by bzip2_ms.
    state.counters["ratio"] = median(ratios);
    std::printf("ratio load %zu-triangle scene (%zu bytes)  LoadScene / bzip2 -d and read = %.2f (median of %zu pairs)\n",
                triangles, contentSize, median(ratios), ratios.size());
}
BENCHMARK(PairedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
