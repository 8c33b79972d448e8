// 64 secondary sounds started in one frame, against the same frame without them, on a loopback
// output. A frame here is the main thread's sound work (placing and starting the sounds, then the
// pump that the message processing runs) plus the mixing of a 60th of a second, which a real
// device does on its own thread. The ratio lines give the frame with the sounds over the frame
// without; the extra time is the difference of the two.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "../support/ratio_reporter.h"
#include "sound/openal_sound_manager.h"

namespace {

using kx::sound::AudioOutput;
using kx::sound::OpenALSoundManager;

constexpr int kSounds = 64;
constexpr double kFrameSeconds = 1.0 / 60;

std::string writeShortTone() {
    const std::string folder = std::string(KX_BINARY_DIR) + "/bench-output/sound";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/shot.wav";
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 44100;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(22050);  // half a second
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 660 * static_cast<double>(i) / 44100));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return path;
}

// The manager with 64 handles loaded; no message processing, so the settling wait is empty.
struct Scene {
    std::unique_ptr<OpenALSoundManager> manager;
    std::vector<float> mixed;

    Scene() {
        kx::sound::SoundHost host;
        host.openOutput = [] { return AudioOutput::openLoopback(); };
        manager = std::make_unique<OpenALSoundManager>(std::move(host));
        const std::string file = writeShortTone();
        for (int i = 0; i < kSounds; ++i)
            manager->SOUNDGETHANDLE(file);
        mixed.resize(static_cast<std::size_t>(kFrameSeconds * manager->output()->sampleRate()) * 2);
    }

    void frame(bool startSounds) {
        if (startSounds) {
            for (std::int32_t handle = 0; handle < kSounds; ++handle) {
                const float angle = static_cast<float>(handle) * 0.1f;
                manager->SOUNDSETPOS(handle, {3 * std::cos(angle), 0, 3 * std::sin(angle)});
                manager->SOUNDPLAY(handle);
            }
        }
        manager->pump();
        manager->output()->render(mixed);
        benchmark::DoNotOptimize(mixed.data());
    }

    void stopAll() {
        for (std::int32_t handle = 0; handle < kSounds; ++handle)
            manager->SOUNDSTOP(handle);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void FrameWithout64Sounds(benchmark::State& state) {
    for (auto _ : state)
        scene().frame(false);
}

void FrameStarting64Sounds(benchmark::State& state) {
    for (auto _ : state) {
        scene().frame(true);
        state.PauseTiming();
        scene().stopAll();
        state.ResumeTiming();
    }
}

// Only the main thread's part: placing and starting, without the mixing.
void Start64Sounds(benchmark::State& state) {
    for (auto _ : state) {
        for (std::int32_t handle = 0; handle < kSounds; ++handle) {
            scene().manager->SOUNDSETPOS(handle, {3, 0, 0});
            scene().manager->SOUNDPLAY(handle);
        }
        state.PauseTiming();
        scene().stopAll();
        state.ResumeTiming();
    }
}

BENCHMARK(FrameWithout64Sounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameStarting64Sounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(Start64Sounds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Real);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("frame with 64 sounds started / frame without", "FrameStarting64Sounds",
                        "FrameWithout64Sounds");
    return 0;
}
