// One OpenAL source fed from a decoder through a short queue of buffers. pump() refills the
// buffers OpenAL has finished with; the player calls it from its message pump, so decoding never
// blocks the frame loop and never runs on another thread. A source that ran dry because the pump
// came late is restarted by the next pump.
#pragma once

#include "sound/al_objects.h"
#include "sound/sample_source.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx::sound {

class StreamPlayer {
  public:
    // About 0.37 s queued at 44.1 kHz: a pump every few milliseconds keeps it far from empty.
    static constexpr std::size_t kBufferFrames = 4096;
    static constexpr std::size_t kBufferCount = 4;

    // `channels`: 1 for a positional sound, 2 for a plain stereo track.
    StreamPlayer(std::unique_ptr<SampleSource> decoder, int channels);
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    // False when OpenAL had no source or buffers to give.
    bool valid() const;
    ALuint source() const { return source_.id(); }

    // Starts from the current position (the start, after stop) or resumes after pause.
    bool play();
    void pause();
    // Halts and rewinds to the start.
    void stop();
    // Playing and not yet at the end; brings the queue up to date first.
    bool running();
    // Everything was played (the player stays "playing" until stop).
    bool ended() const { return ended_; }

    void pump();

    // Gains of the left and right channel of stereo data, applied as the data is queued.
    void setChannelGains(float left, float right);

  private:
    enum class State { Stopped, Playing, Paused };

    bool fill(ALuint buffer);
    void queueFreeBuffers();

    std::unique_ptr<SampleSource> decoder_;
    int channels_;
    AlSource source_;
    std::array<AlBuffer, kBufferCount> buffers_;
    std::vector<ALuint> free_;  // buffers neither queued nor in use
    std::vector<float> decoded_, mixed_;
    State state_ = State::Stopped;
    bool drained_ = false;  // the decoder has nothing more
    bool ended_ = false;
    float leftGain_ = 1, rightGain_ = 1;
};

}  // namespace kx::sound
