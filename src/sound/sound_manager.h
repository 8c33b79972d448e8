// TSoundManager: the script's sound, as the script sees it. One primary sound (a wave or MIDI
// file, placed in 3D), a table of sound handles (waves loaded once and played as often as wanted
// over the primary and over each other, each placed in 3D) and one media track (any sound file,
// typically background music, with play, pause, stop, volume and balance).
//
// These abstract operations are all that the registration (register_sound.cpp) binds to, so a
// registry can be built for its declarations alone without an audio library. OpenALSoundManager
// (openal_sound_manager.h) implements them.
#pragma once

#include "math/types.h"

#include <cstdint>
#include <string>

namespace kx::sound {

class TSoundManager {
  public:
    // What a failed SOUNDGETHANDLE answers: no handle has it, so every handle operation ignores it.
    static constexpr std::int32_t kNoHandle = -1;

    virtual ~TSoundManager() = default;

    // Keeps streams fed and the sound clock running; the host calls it whenever it has processed
    // window messages.
    virtual void pump() = 0;

    virtual void SOUNDRESET() = 0;
    virtual void SOUNDSET3DPARAMETERSGLOBAL(float minDistance, float maxDistance) = 0;
    virtual void SOUNDSETVOLUME(std::int32_t hundredthsOfDb) = 0;
    virtual void SOUNDSETSTEREOCOMPATIBILITY(bool value) = 0;

    virtual void SOUNDLOADPRIMARY(const std::string& fileName) = 0;
    virtual void SOUNDPLAYPRIMARY() = 0;
    virtual void SOUNDSTOPPRIMARY() = 0;
    virtual void SOUNDSET3DPARAMETERSPRIMARY(float minDistance, float maxDistance) = 0;
    virtual void SOUNDSETPOSPRIMARY(const math::TVec3f& position) = 0;
    virtual bool SOUNDISPLAYINGPRIMARY() = 0;
    virtual void SOUNDFREEPRIMARY() = 0;

    virtual std::int32_t SOUNDGETHANDLE(const std::string& fileName) = 0;
    virtual void SOUNDPLAY(std::int32_t handle) = 0;
    virtual void SOUNDSTOP(std::int32_t handle) = 0;
    virtual void SOUNDSET3DPARAMETERS(std::int32_t handle, float minDistance, float maxDistance) = 0;
    virtual void SOUNDSETPOS(std::int32_t handle, const math::TVec3f& position) = 0;
    virtual bool SOUNDISPLAYING(std::int32_t handle) = 0;
    virtual void SOUNDFREE(std::int32_t handle) = 0;

    virtual void SOUNDLOADMEDIA(const std::string& fileName) = 0;
    virtual void SOUNDSETMEDIABALANCE(std::int32_t balance) = 0;
    virtual void SOUNDSETMEDIAVOLUME(std::int32_t hundredthsOfDb) = 0;
    virtual bool SOUNDPLAYMEDIA() = 0;
    virtual bool SOUNDSTOPMEDIA() = 0;
    virtual bool SOUNDPAUSEMEDIA() = 0;
    virtual bool SOUNDISPLAYINGMEDIA() = 0;
};

}  // namespace kx::sound
