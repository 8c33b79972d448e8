// The one media track: a stereo stream with play, pause, stop (which rewinds), end detection,
// volume and balance. It does not loop: once it has played to its end, the next query rewinds and
// stops it. Volume and balance belong to the track and start at full volume and centre with each
// new one.
#pragma once

#include "sound/levels.h"
#include "sound/sample_source.h"
#include "sound/stream_player.h"

#include <cstdint>
#include <memory>

namespace kx::sound {

class MediaStream {
  public:
    // Replaces the track (the old one ends); the new one waits for play().
    bool load(std::unique_ptr<SampleSource> decoder);
    void unload() { player_.reset(); }
    bool loaded() const { return player_ != nullptr; }

    // Each answers false when there is no track.
    bool play();
    bool pause();
    bool stop();
    // Rewinds and stops a track that has played to its end, then answers whether it runs.
    bool playing();
    // False when there is no track or the value is out of range.
    bool setVolume(std::int32_t hundredthsOfDb);
    bool setBalance(std::int32_t hundredthsOfDb);

    void pump();

  private:
    std::unique_ptr<StreamPlayer> player_;
};

}  // namespace kx::sound
