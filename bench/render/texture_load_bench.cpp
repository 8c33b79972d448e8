// NewTexture2D of a 2048 x 2048 PNG against stb_image decoding the same bytes: the ratio is what
// the texture path adds to the decoder (reading the file, the opaque copy, the upload).
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "../support/ratio_reporter.h"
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

void StbDecode(benchmark::State& state) {
    const std::string& bytes = fixture().bytes;
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(StbDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void NewTexture2D(benchmark::State& state) {
    Fixture& f = fixture();
    const kx::render::TextureFactory factory{kx::core::AssetReader(), kx::core::Log()};
    for (auto _ : state) {
        kx::render::TTexture2D* texture = factory.NewTexture2D(f.path.string(), GL_RGBA);
        glFinish();  // the upload is part of the work
        state.PauseTiming();
        if (texture == nullptr || texture->slot(0)->width != kSide) state.SkipWithError("no texture");
        kx::render::RemoveTexture(texture);
        state.ResumeTiming();
    }
}
BENCHMARK(NewTexture2D)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Real);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("load 2048 x 2048 PNG  NewTexture2D / stb_image",
                        "NewTexture2D/iterations:10/real_time", "StbDecode/iterations:10/real_time");
    return 0;
}
