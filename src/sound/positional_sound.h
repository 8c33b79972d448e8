// A loaded sound placed around the listener: the primary sound or one sound handle.
//
// Positions are head-relative (the listener never moves) and already in OpenAL's frame. Distance
// attenuation is the inverse-distance law clamped to [minimum, maximum]; until a script sets them
// the distances are 1 and 10^9. A positional sound is mono: OpenAL only places mono sources.
// Waves are decoded whole into one buffer, which any number of voices play at once (a sound
// handle played again while it still plays mixes a second copy over the first). MIDI is
// rendered as it plays, as one stream.
#pragma once

#include "math/types.h"
#include "sound/al_objects.h"
#include "sound/sample_source.h"
#include "sound/stream_player.h"

#include <memory>
#include <string>
#include <vector>

namespace kx::sound {

struct Placement {
    math::TVec3f position{0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    float gain = 1.0f;
};

class PositionalSound {
  public:
    static constexpr std::size_t kMaxVoices = 8;
    // Longer waves are refused rather than decoded into memory.
    static constexpr double kMaxBufferedSeconds = 3600;

    enum class Mode {
        Primary,    // playing again starts over
        Secondary,  // playing again mixes another voice over the ones still sounding
    };

    // Decodes the sound (or prepares its stream), or answers null with `error` set.
    static std::unique_ptr<PositionalSound> create(std::unique_ptr<SampleSource> decoder, std::string& error);

    bool play(Mode mode);
    void stop();
    bool playing();

    void setDistances(float minDistance, float maxDistance);
    void setPosition(const math::TVec3f& position);
    void setGain(float gain);
    const Placement& placement() const { return placement_; }

    void pump();

  private:
    PositionalSound() = default;
    ALuint freeVoice();
    void place(ALuint source) const;
    template <typename F>
    void forEachSource(F action);

    Placement placement_;
    AlBuffer buffer_;
    std::vector<AlSource> voices_;
    std::size_t nextReused_ = 0;
    std::unique_ptr<StreamPlayer> stream_;
};

}  // namespace kx::sound
