// The units scripts speak in, turned into OpenAL's: levels in hundredths of a decibel, the media
// balance, and positions in the view's frame.
#pragma once

#include "math/types.h"

#include <cstdint>
#include <optional>

namespace kx::sound {

// The master volume of the positional sounds, in hundredths of a decibel: 0 leaves them as they
// are, -600 halves their amplitude, +600 doubles it. Values outside -200 dB to +20 dB count as
// those limits.
float masterGain(std::int32_t hundredthsOfDb);

// The media volume: 0 is full volume, -10000 (100 dB down) silence; nothing outside that range.
std::optional<float> mediaGain(std::int32_t hundredthsOfDb);

// The media balance from -10000 (right channel silent) through 0 to 10000 (left channel silent):
// a positive value lowers the left channel by that many hundredths of a decibel, a negative value
// the right one. Nothing outside that range.
struct ChannelGains {
    float left = 1.0f;
    float right = 1.0f;
};
std::optional<ChannelGains> mediaBalance(std::int32_t hundredthsOfDb);

// A script's position, given in the right-handed frame of the view (-z ahead of the listener), in
// OpenAL's listener frame. The audio system the scripts were written for was left-handed (+z
// ahead) and got (x, y, -z), or (x, y, |z|) with stereo compatibility on, folding every source
// ahead of the listener. OpenAL is right-handed with -z ahead, like the view, so that flip is
// undone again: the position stays as it is, or is folded to (x, y, -|z|). Right stays right.
math::TVec3f heardPosition(const math::TVec3f& position, bool stereoCompatibility);

}  // namespace kx::sound
