// NewTexture2D of a 2048 x 2048 PNG against stb_image decoding the same bytes (already in memory):
// the ratio is what the texture path adds to the decoder (reading the file, the opaque copy, the
// upload). Prints one "ratio ..." line.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "render/asset_registries.h"
#include "render/render_context.h"
#include "render/texture_factory.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kSide = 2048;

// A picture with enough detail that the PNG is not trivially small.
std::filesystem::path writePicture() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<std::uint8_t>(x ^ y);
            p[1] = static_cast<std::uint8_t>((x * 7 + y * 3) >> 2);
            p[2] = static_cast<std::uint8_t>((x * y) >> 5);
            p[3] = 255;
        }
    const auto path =
        std::filesystem::temp_directory_path() / ("kx_bench_" + std::to_string(::getpid()) + ".png");
    stbi_write_png(path.c_str(), kSide, kSide, 4, rgba.data(), kSide * 4);
    return path;
}

struct Fixture {
    Fixture() : path(writePicture()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        bytes = text.str();
        kx::testing::ensureDisplay();
        window = std::make_unique<kx::testing::GLTestWindow>(64, 64);
        window->makeCurrent();
        kx::render::startRenderContext();
    }
    ~Fixture() { std::filesystem::remove(path); }

    std::filesystem::path path;
    std::string bytes;
    std::unique_ptr<kx::testing::GLTestWindow> window;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

double stbDecodeSeconds(const std::string& bytes) {
    const auto start = std::chrono::steady_clock::now();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// NewTexture2D with the upload finished; the texture is removed again outside the time.
double newTextureSeconds(const kx::render::TextureFactory& factory, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    kx::render::TTexture2D* texture = factory.NewTexture2D(path, GL_RGBA);
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (texture == nullptr || texture->slot(0)->width != kSide) return -1;
    kx::render::RemoveTexture(texture);
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both sides in interleaved pairs, so that a change in the machine's load falls on both alike; the
// reported ratio is the median of the per-pair ratios.
void PairedLoad(benchmark::State& state) {
    Fixture& f = fixture();
    const kx::render::TextureFactory factory{kx::core::AssetReader(), kx::core::Log()};
    std::vector<double> ratios, decodes, loads;
    for (auto _ : state) {
        const double decode = stbDecodeSeconds(f.bytes);
        const double load = newTextureSeconds(factory, f.path.string());
        if (load < 0) {
            state.SkipWithError("no texture");
            return;
        }
        decodes.push_back(decode);
        loads.push_back(load);
        ratios.push_back(load / decode);
    }
    state.counters["stb_ms"] = median(decodes) * 1000;
    state.counters["texture_ms"] = median(loads) * 1000;
    state.counters["ratio"] = median(ratios);
    std::printf("ratio load 2048 x 2048 PNG  NewTexture2D / stb_image = %.2f (median of %zu pairs)\n",
                median(ratios), ratios.size());
}
BENCHMARK(PairedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
