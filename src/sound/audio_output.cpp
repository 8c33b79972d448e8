/*
 * Opens an OpenAL Soft device with a current context, or a loopback device that is mixed on
 * request. openDefault() falls back from the default device to a silent loopback, and
 * openLoopback() shares that path through openLoopbackOf(). For the silent kind, advanceClock()
 * turns elapsed time into frames and passes them through render() into a scratch buffer that is
 * overwritten each time.
 */
#include "sound/audio_output.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>

namespace kx::sound {
namespace {

struct LoopbackEntryPoints {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    bool complete() const { return open && formatSupported && render; }
};

// Looked up once, on first use. Without the extension the pointers stay null, so complete() is
// false and no loopback device is opened.
const LoopbackEntryPoints& loopbackEntryPoints() {
    static const LoopbackEntryPoints entries = [] {
        LoopbackEntryPoints e;
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return e;
        e.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        e.formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        e.render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return e;
    }();
    return entries;
}

constexpr int kStereo = 2;

}  // namespace

AudioOutput::AudioOutput(Kind kind, ALCdevice* device, int sampleRate)
    : kind_(kind), device_(device), sampleRate_(sampleRate) {}

// The context goes before its device, and is released as the current one first, since a current
// context must not be destroyed.
AudioOutput::~AudioOutput() {
    if (context_) {
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    alcCloseDevice(device_);
}

// On failure context_ may already be set; the destructor then cleans it up, so callers just drop
// the object.
bool AudioOutput::createContext(const ALCint* attributes) {
    context_ = alcCreateContext(device_, attributes);
    return context_ != nullptr && alcMakeContextCurrent(context_) == ALC_TRUE;
}

std::unique_ptr<AudioOutput> AudioOutput::openDefault() {
    if (ALCdevice* device = alcOpenDevice(nullptr)) {
        ALCint rate = kDefaultSampleRate;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        std::unique_ptr<AudioOutput> output(
            new AudioOutput(Kind::Device, device, rate > 0 ? rate : kDefaultSampleRate));
        // If this fails, output closes the device at the end of this block, before the loopback is
        // tried.
        if (output->createContext(nullptr)) return output;
    }
    return openLoopbackOf(Kind::Silent, kDefaultSampleRate);
}

std::unique_ptr<AudioOutput> AudioOutput::openLoopback(int sampleRate) {
    return openLoopbackOf(Kind::Loopback, sampleRate);
}

std::unique_ptr<AudioOutput> AudioOutput::openLoopbackOf(Kind kind, int sampleRate) {
    const LoopbackEntryPoints& loopback = loopbackEntryPoints();
    if (!loopback.complete()) return nullptr;
    ALCdevice* device = loopback.open(nullptr);
    if (device == nullptr) return nullptr;
    // Takes ownership of the device before the format check, so each later early return closes it.
    std::unique_ptr<AudioOutput> output(new AudioOutput(kind, device, sampleRate));
    if (!loopback.formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    if (!output->createContext(attributes)) return nullptr;
    return output;
}

// Takes a count of floats, not frames: 2048 floats are 1024 frames. For a real device the buffer
// is left untouched.
void AudioOutput::render(std::span<float> stereo) {
    if (kind_ == Kind::Device) return;
    loopbackEntryPoints().render(device_, stereo.data(), static_cast<ALCsizei>(stereo.size() / kStereo));
}

void AudioOutput::advanceClock() {
    if (kind_ != Kind::Silent) return;
    using Seconds = std::chrono::duration<double>;
    const auto now = std::chrono::steady_clock::now();
    // After a 5 s stall the clock is moved to 1 s ago, so 44100 frames are mixed at 44100 Hz and
    // the other 4 s are dropped.
    if (now - clock_ > std::chrono::seconds(1)) clock_ = now - std::chrono::seconds(1);
    // Rounds down: 16 ms at 44100 Hz is 705.6 frames, so 705 are mixed and the remaining time
    // counts towards the next call.
    const auto frames = static_cast<std::size_t>(Seconds(now - clock_).count() * sampleRate_);
    // The clock moves by whole frames, so no fraction of one is ever lost.
    clock_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        Seconds(static_cast<double>(frames) / sampleRate_));
    constexpr std::size_t kChunkFrames = 1024;
    scratch_.resize(kChunkFrames * kStereo);
    for (std::size_t left = frames; left > 0;) {
        // 44100 frames take 43 full chunks and a last one of 68.
        const std::size_t chunk = std::min(left, kChunkFrames);
        render(std::span<float>(scratch_).first(chunk * kStereo));
        left -= chunk;
    }
}

}  // namespace kx::sound
