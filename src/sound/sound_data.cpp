/*
 * Chooses between the synthesizer and libsndfile for a sound's bytes.
 */
#include "sound/sound_data.h"

#include "sound/midi_file.h"
#include "sound/midi_source.h"
#include "sound/sndfile_source.h"

namespace kx::sound {

std::unique_ptr<SampleSource> openSoundData(std::shared_ptr<const std::string> bytes, bool midi,
                                            const DecoderSettings& settings, std::string& error) {
    // The bytes are dereferenced here, so the pointer must not be null; ownership moves to the
    // chosen decoder afterwards.
    if (midi || looksLikeMidi(*bytes))
        return MidiSource::open(std::move(bytes), settings.sampleRate, settings.soundfont, error);
    return SndfileSource::open(std::move(bytes), error);
}

}  // namespace kx::sound
