// Decoded sound, pulled in blocks: interleaved float samples, nominally in [-1, 1].
#pragma once

#include <cstddef>
#include <span>

namespace kx::sound {

class SampleSource {
  public:
    virtual ~SampleSource() = default;

    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    // Fills whole frames from the start of `out` and answers how many; fewer than fit only at
    // the end of the sound, 0 once it is over.
    virtual std::size_t read(std::span<float> out) = 0;
    // Back to the first frame.
    virtual void rewind() = 0;
    // Made as it plays (a synthesizer): streamed rather than decoded whole.
    virtual bool synthesized() const { return false; }
};

}  // namespace kx::sound
