// Sample conversions between decoders and OpenAL: channel mixdown and 16-bit samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx::sound {

// `frames` interleaved frames of `fromChannels` as `toChannels` (1 or 2), appended to `out`. Mono
// averages every channel; stereo copies a mono source to both sides, keeps the first two channels
// and adds any further ones to both at half level.
void mixdown(std::span<const float> in, int fromChannels, int toChannels, std::vector<float>& out);

// Clamped to [-1, 1]; NaN (which damaged float data can hold) becomes silence.
std::int16_t toPcm16(float sample);
std::vector<std::int16_t> toPcm16(std::span<const float> samples);

}  // namespace kx::sound
