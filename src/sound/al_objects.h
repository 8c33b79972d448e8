// OpenAL sources and buffers owned like any other C++ resource. They belong to the context that
// was current when they were made, which must still be current when they go.
#pragma once

#include <AL/al.h>

#include <utility>

namespace kx::sound {

template <void (*Gen)(ALsizei, ALuint*), void (*Delete)(ALsizei, const ALuint*)>
class AlName {
  public:
    // 0 (no object) when OpenAL cannot make one, for example when it has no sources left.
    AlName() {
        alGetError();
        Gen(1, &id_);
        if (alGetError() != AL_NO_ERROR) id_ = 0;
    }
    ~AlName() {
        if (id_ != 0) Delete(1, &id_);
    }
    AlName(AlName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    AlName& operator=(AlName&& other) noexcept {
        std::swap(id_, other.id_);
        return *this;
    }

    ALuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

  private:
    ALuint id_ = 0;
};

using AlSource = AlName<alGenSources, alDeleteSources>;
using AlBuffer = AlName<alGenBuffers, alDeleteBuffers>;

// Uploads 16-bit samples of one or two channels.
inline bool uploadPcm16(ALuint buffer, int channels, const short* samples, std::size_t count,
                        int sampleRate) {
    alGetError();
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                 static_cast<ALsizei>(count * sizeof(short)), sampleRate);
    return alGetError() == AL_NO_ERROR;
}

}  // namespace kx::sound
