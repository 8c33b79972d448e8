// MIDI files rendered by FluidSynth with a General MIDI soundfont, in stereo at the output's rate.
//
// The song is timed by the samples rendered, not by the wall clock, so it runs exactly as fast as
// it is pulled. FluidSynth's player keeps reporting "playing" for a while after the last event,
// so the end is found by tick position; then the synthesizer rings out until it falls silent
// (at most kMaxTailSeconds).
#pragma once

#include "sound/sample_source.h"

#include <memory>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace kx::sound {

// The soundfont: the file named by the environment variable KX_SOUNDFONT when it is set and not
// empty, else Debian's General MIDI soundfont.
inline constexpr const char* kSoundfontVariable = "KX_SOUNDFONT";
inline constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
std::string soundfontPath();

class MidiSource final : public SampleSource {
  public:
    static constexpr double kMaxTailSeconds = 2.0;

    // Null with `error` set when the data is not a MIDI file or the soundfont does not load.
    static std::unique_ptr<MidiSource> open(std::shared_ptr<const std::string> bytes, int sampleRate,
                                            const std::string& soundfont, std::string& error);
    ~MidiSource() override;

    int channels() const override { return 2; }
    int sampleRate() const override { return sampleRate_; }
    std::size_t read(std::span<float> out) override;
    void rewind() override;
    bool synthesized() const override { return true; }

  private:
    MidiSource(std::shared_ptr<const std::string> bytes, int sampleRate)
        : bytes_(std::move(bytes)), sampleRate_(sampleRate) {}
    bool startPlayer();
    bool songOver() const;

    std::shared_ptr<const std::string> bytes_;
    int sampleRate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    std::size_t tailFrames_ = 0;  // rendered since the song's last tick
    bool silent_ = false;         // the tail has died away: the sound is over
};

}  // namespace kx::sound
