// Wave, OGG/Vorbis, Opus, FLAC and MP3 data decoded by libsndfile from memory.
#pragma once

#include "sound/sample_source.h"

#include <memory>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace kx::sound {

class SndfileSource final : public SampleSource {
  public:
    // Null with `error` set when libsndfile does not recognise the data or it holds no sound.
    static std::unique_ptr<SndfileSource> open(std::shared_ptr<const std::string> bytes, std::string& error);
    ~SndfileSource() override;

    int channels() const override { return channels_; }
    int sampleRate() const override { return sampleRate_; }
    std::size_t read(std::span<float> out) override;
    void rewind() override;

  private:
    explicit SndfileSource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

    std::shared_ptr<const std::string> bytes_;
    std::int64_t position_ = 0;  // libsndfile's read position in bytes_
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;

    friend struct MemoryIo;
};

}  // namespace kx::sound
