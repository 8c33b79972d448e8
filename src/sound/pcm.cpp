/*
 * Keeps mixing and limiting apart: mixdown() may append values beyond [-1, 1], and toPcm16()
 * brings them back into range.
 */
#include "sound/pcm.h"

#include <algorithm>
#include <cmath>

namespace kx::sound {

void mixdown(std::span<const float> in, int fromChannels, int toChannels, std::vector<float>& out) {
    const auto from = static_cast<std::size_t>(fromChannels);
    // An incomplete frame at the end is dropped. fromChannels must be at least 1, or the loop
    // would not advance.
    for (std::size_t at = 0; at + from <= in.size(); at += from) {
        std::span<const float> frame = in.subspan(at, from);
        if (toChannels == 1) {
            float sum = 0;
            for (float s : frame)
                sum += s;
            out.push_back(sum / static_cast<float>(from));
        } else if (from == 1) {
            out.insert(out.end(), {frame[0], frame[0]});
        } else {
            // A frame of 0.2, 0.1, 0.4 has a rest of 0.2 and becomes 0.4, 0.3.
            float rest = 0;
            for (std::size_t c = 2; c < from; ++c)
                rest += 0.5f * frame[c];
            out.insert(out.end(), {frame[0] + rest, frame[1] + rest});
        }
    }
}

std::int16_t toPcm16(float sample) {
    // std::clamp would let NaN through, and rounding it has no defined result.
    if (std::isnan(sample)) return 0;
    // 0.5 gives 16383.5, rounded to 16384; -1 gives -32767, so -32768 does not occur.
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

std::vector<std::int16_t> toPcm16(std::span<const float> samples) {
    std::vector<std::int16_t> pcm(samples.size());
    // The lambda picks the single-sample overload, which the bare name would leave ambiguous.
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) { return toPcm16(s); });
    return pcm;
}

}  // namespace kx::sound
