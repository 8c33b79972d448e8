// Where the mixed sound goes: an OpenAL Soft device with its context, current while it lives.
//
// The player asks for the user's default device, so ALSOFT_CONF, ALSOFT_DRIVERS and the usual
// configuration files decide the backend. OpenAL Soft fixes its backend at its first call and
// cannot switch to its null backend afterwards, so when no device opens the player mixes into a
// loopback device instead and throws the result away: silent, but clocked by the message pump
// (advanceClock), so sounds still start, run for their length and end.
//
// Tests use a loopback device that they render themselves and inspect (render).
#pragma once

#include <AL/alc.h>

#include <chrono>
#include <memory>
#include <span>
#include <vector>

namespace kx::sound {

class AudioOutput {
  public:
    enum class Kind {
        Device,    // the user's sound device, mixed by OpenAL Soft's own thread
        Silent,    // no device opened: mixed into nothing at the pace of the clock
        Loopback,  // mixed only when render() is called
    };

    static constexpr int kDefaultSampleRate = 44100;

    // The default device, else the silent output; null when OpenAL Soft offers neither.
    static std::unique_ptr<AudioOutput> openDefault();
    // Stereo float frames at `sampleRate`, produced by render(); null without loopback support.
    static std::unique_ptr<AudioOutput> openLoopback(int sampleRate = kDefaultSampleRate);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Kind kind() const { return kind_; }
    int sampleRate() const { return sampleRate_; }

    // Mixes the next frames into `stereo` (left and right interleaved); loopback kinds only.
    void render(std::span<float> stereo);
    // The silent output mixes the time that passed since its last call (at most a second, so a
    // long stall delays sounds instead of costing a burst of work); other kinds do nothing.
    void advanceClock();

  private:
    AudioOutput(Kind kind, ALCdevice* device, int sampleRate);
    static std::unique_ptr<AudioOutput> openLoopbackOf(Kind kind, int sampleRate);
    bool createContext(const ALCint* attributes);

    Kind kind_;
    ALCdevice* device_;
    ALCcontext* context_ = nullptr;
    int sampleRate_;
    std::chrono::steady_clock::time_point clock_ = std::chrono::steady_clock::now();
    std::vector<float> scratch_;
};

}  // namespace kx::sound
