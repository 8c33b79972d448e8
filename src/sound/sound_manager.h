// TSoundManager: the script's sound. One primary sound (a wave or MIDI file, placed in 3D), a table
// of sound handles (waves loaded once and played as often as wanted over the primary and over each
// other, each placed in 3D) and one media track (any sound file, typically background music, with
// play, pause, stop, volume and balance).
//
// Handles are indexes into a table that only grows; a freed slot is refilled by the next load,
// lowest index first. A load that fails answers kNoHandle, which every handle operation ignores.
// No operation raises an error into the script: a failure writes one fixed word to the log (and a
// line saying why), and queries answer false.
//
// Operations that change what plays end with the settling wait: the host's message processing
// runs, repeatedly, until a millisecond has passed, so script event procedures can run inside
// them. The audio output opens at the first load, not at start-up.
#pragma once

#include "math/types.h"
#include "sound/audio_output.h"
#include "sound/media_stream.h"
#include "sound/positional_sound.h"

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
    // The log words, through the framework's WRITELN.
    std::function<void(std::string_view)> writeLine;
    // Why a load failed.
    std::function<void(std::string_view)> diagnostics;
    // The bytes of a script's file name, or nothing with the reason in `error`.
    std::function<std::optional<std::string>(std::string_view name, std::string& error)> readFile;
    std::function<std::unique_ptr<AudioOutput>()> openOutput = AudioOutput::openDefault;
    std::string soundfont;
};

class TSoundManager {
  public:
    static constexpr std::int32_t kNoHandle = -1;

    explicit TSoundManager(SoundHost host);
    ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Keeps streams fed and the silent output's clock running; the host calls it whenever it
    // processes messages.
    void pump();

    void SOUNDRESET();
    void SOUNDSET3DPARAMETERSGLOBAL(float minDistance, float maxDistance);
    void SOUNDSETVOLUME(std::int32_t hundredthsOfDb);
    void SOUNDSETSTEREOCOMPATIBILITY(bool value);

    void SOUNDLOADPRIMARY(const std::string& fileName);
    void SOUNDPLAYPRIMARY();
    void SOUNDSTOPPRIMARY();
    void SOUNDSET3DPARAMETERSPRIMARY(float minDistance, float maxDistance);
    void SOUNDSETPOSPRIMARY(const math::TVec3f& position);
    bool SOUNDISPLAYINGPRIMARY();
    void SOUNDFREEPRIMARY();

    std::int32_t SOUNDGETHANDLE(const std::string& fileName);
    void SOUNDPLAY(std::int32_t handle);
    void SOUNDSTOP(std::int32_t handle);
    void SOUNDSET3DPARAMETERS(std::int32_t handle, float minDistance, float maxDistance);
    void SOUNDSETPOS(std::int32_t handle, const math::TVec3f& position);
    bool SOUNDISPLAYING(std::int32_t handle);
    void SOUNDFREE(std::int32_t handle);

    void SOUNDLOADMEDIA(const std::string& fileName);
    void SOUNDSETMEDIABALANCE(std::int32_t balance);
    void SOUNDSETMEDIAVOLUME(std::int32_t hundredthsOfDb);
    bool SOUNDPLAYMEDIA();
    bool SOUNDSTOPMEDIA();
    bool SOUNDPAUSEMEDIA();
    bool SOUNDISPLAYINGMEDIA();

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
