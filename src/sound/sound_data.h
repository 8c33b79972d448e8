// The bytes of a sound file turned into a decoder: MIDI files go to the synthesizer, everything
// else to libsndfile.
#pragma once

#include "sound/sample_source.h"

#include <memory>
#include <string>

namespace kx::sound {

struct DecoderSettings {
    int sampleRate = 44100;  // MIDI is rendered at the output's own rate
    std::string soundfont;
};

// `midi` asks for the synthesizer whatever the data looks like (so a file named as MIDI that is
// something else fails); otherwise data that starts like a MIDI file is still rendered as one.
// Null with `error` set when nothing can decode the data.
std::unique_ptr<SampleSource> openSoundData(std::shared_ptr<const std::string> bytes, bool midi,
                                            const DecoderSettings& settings, std::string& error);

}  // namespace kx::sound
