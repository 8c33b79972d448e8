// OpenALSoundManager: the sound manager over OpenAL Soft (mixing, placement, distances),
// libsndfile (waves, OGG, FLAC, MP3) and FluidSynth (MIDI).
//
// Handles are indexes into a table that only grows; a freed slot is refilled by the next load,
// lowest index first. No operation raises an error into the script: a failure writes one fixed
// word to the log and a tagged line saying why, and queries answer false.
//
// Operations that change what plays end with the settling wait: the host's message processing
// runs, repeatedly, until a millisecond has passed, so script event procedures can run inside
// them. The audio output opens at the first load, not at start-up, so a player that plays no
// sound never touches the audio system.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"
#include "sound/audio_output.h"
#include "sound/media_stream.h"
#include "sound/positional_sound.h"
#include "sound/sound_manager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::sound {

struct SoundHost {
    // Processes pending window messages; the settling wait calls it.
    std::function<void()> processMessages;
    // The log words and, tagged "Sound", why a load failed.
    core::Log log;
    // Where the file names of scripts are found.
    core::AssetReader assets;
    std::function<std::unique_ptr<AudioOutput>()> openOutput = AudioOutput::openDefault;
    std::string soundfont;
};

class OpenALSoundManager final : public TSoundManager {
  public:
    explicit OpenALSoundManager(SoundHost host);
    ~OpenALSoundManager() override;
    OpenALSoundManager(const OpenALSoundManager&) = delete;
    OpenALSoundManager& operator=(const OpenALSoundManager&) = delete;

    void pump() override;

    void SOUNDRESET() override;
    void SOUNDSET3DPARAMETERSGLOBAL(float minDistance, float maxDistance) override;
    void SOUNDSETVOLUME(std::int32_t hundredthsOfDb) override;
    void SOUNDSETSTEREOCOMPATIBILITY(bool value) override;

    void SOUNDLOADPRIMARY(const std::string& fileName) override;
    void SOUNDPLAYPRIMARY() override;
    void SOUNDSTOPPRIMARY() override;
    void SOUNDSET3DPARAMETERSPRIMARY(float minDistance, float maxDistance) override;
    void SOUNDSETPOSPRIMARY(const math::TVec3f& position) override;
    bool SOUNDISPLAYINGPRIMARY() override;
    void SOUNDFREEPRIMARY() override;

    std::int32_t SOUNDGETHANDLE(const std::string& fileName) override;
    void SOUNDPLAY(std::int32_t handle) override;
    void SOUNDSTOP(std::int32_t handle) override;
    void SOUNDSET3DPARAMETERS(std::int32_t handle, float minDistance, float maxDistance) override;
    void SOUNDSETPOS(std::int32_t handle, const math::TVec3f& position) override;
    bool SOUNDISPLAYING(std::int32_t handle) override;
    void SOUNDFREE(std::int32_t handle) override;

    void SOUNDLOADMEDIA(const std::string& fileName) override;
    void SOUNDSETMEDIABALANCE(std::int32_t balance) override;
    void SOUNDSETMEDIAVOLUME(std::int32_t hundredthsOfDb) override;
    bool SOUNDPLAYMEDIA() override;
    bool SOUNDSTOPMEDIA() override;
    bool SOUNDPAUSEMEDIA() override;
    bool SOUNDISPLAYINGMEDIA() override;

    std::int32_t handleCount() const { return static_cast<std::int32_t>(handles_.size()); }
    // The output, opened on first use; null when no output could be opened.
    AudioOutput* output();
    // What the script's sounds are placed at and how loud (tests look at it).
    const PositionalSound* primary() const { return primary_.get(); }
    const PositionalSound* sound(std::int32_t handle) const;

  private:
    PositionalSound* slot(std::int32_t handle);
    std::shared_ptr<const std::string> readSound(const std::string& fileName, std::string& error);
    std::unique_ptr<SampleSource> openDecoder(const std::string& fileName, bool midi, std::string& error);
    std::unique_ptr<PositionalSound> loadSound(const std::string& fileName, bool midi, std::string_view word);
    void logWord(std::string_view word);
    void fail(std::string_view word, const std::string& fileName, const std::string& reason);
    void settle();

    SoundHost host_;
    std::unique_ptr<AudioOutput> output_;  // first member in, last out: the sounds need its context
    bool outputTried_ = false;
    bool stereoCompatibility_ = false;
    float masterGain_ = 1.0f;
    std::unique_ptr<PositionalSound> primary_;
    std::vector<std::unique_ptr<PositionalSound>> handles_;
    MediaStream media_;
};

}  // namespace kx::sound
