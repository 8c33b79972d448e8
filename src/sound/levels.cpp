/*
 * Converts hundredths of a decibel to linear gains through gainOf(). Master levels are clamped,
 * while media levels and balances out of range give nullopt.
 */
#include "sound/levels.h"

#include <algorithm>
#include <cmath>

namespace kx::sound {
namespace {

constexpr std::int32_t kSilent = -10000;

// Amplitude is 10^(dB/20), and the further factor of 100 makes the divisor 2000: -600 gives about
// 0.5.
float gainOf(std::int32_t hundredthsOfDb) {
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

// Down to -100 dB, where the media level is silence.
float attenuation(std::int32_t hundredthsOfDb) {
    return hundredthsOfDb <= kSilent ? 0.0f : gainOf(hundredthsOfDb);
}

}  // namespace

float masterGain(std::int32_t hundredthsOfDb) {
    return gainOf(std::clamp(hundredthsOfDb, -20000, 2000));
}

std::optional<float> mediaGain(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < kSilent || hundredthsOfDb > 0) return std::nullopt;
    return attenuation(hundredthsOfDb);
}

// At most one side is lowered: 600 gives left about 0.5 and right 1, and 10000 gives left exactly
// 0.
std::optional<ChannelGains> mediaBalance(std::int32_t hundredthsOfDb) {
    if (hundredthsOfDb < kSilent || hundredthsOfDb > -kSilent) return std::nullopt;
    ChannelGains gains;
    if (hundredthsOfDb > 0) gains.left = attenuation(-hundredthsOfDb);
    if (hundredthsOfDb < 0) gains.right = attenuation(hundredthsOfDb);
    return gains;
}

math::TVec3f heardPosition(const math::TVec3f& position, bool stereoCompatibility) {
    if (!stereoCompatibility) return position;
    return {position.x, position.y, -std::fabs(position.z)};
}

}  // namespace kx::sound
