/*
 * Decodes sound held in memory by giving libsndfile a set of file-like callbacks over the source's
 * own bytes. open creates the source, passes its address to the library as user data and checks
 * the format; read and rewind then drive the library, which calls back into MemoryIo and moves
 * position_. The source must therefore stay at one address while the file is open.
 */
#include "sound/sndfile_source.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kx::sound {

// libsndfile reads through these callbacks from the bytes the source keeps.
struct MemoryIo {
    static SndfileSource& self(void* data) { return *static_cast<SndfileSource*>(data); }
    static sf_count_t size(void* data) { return static_cast<sf_count_t>(self(data).bytes_->size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* data) {
        SndfileSource& s = self(data);
        // SEEK_SET starts from 0. With 100 bytes, offset -10 from SEEK_END gives 90, while offset
        // 1 gives 101 and is refused without moving position_.
        const sf_count_t base = whence == SEEK_CUR ? s.position_ : whence == SEEK_END ? size(data) : 0;
        const sf_count_t target = base + offset;
        if (target < 0 || target > size(data)) return -1;
        s.position_ = target;
        return target;
    }
    static sf_count_t read(void* out, sf_count_t count, void* data) {
        SndfileSource& s = self(data);
        // Near the end the count shrinks to what is left: at position 90 of 100, a request for 64
        // copies 10 bytes. A negative count becomes 0.
        const sf_count_t n =
            std::clamp<sf_count_t>(size(data) - s.position_, 0, std::max<sf_count_t>(count, 0));
        std::memcpy(out, s.bytes_->data() + s.position_, static_cast<std::size_t>(n));
        s.position_ += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* data) { return self(data).position_; }
};

namespace {

// Beyond these the data is not a sound anyone meant to play; refusing them keeps every buffer small.
constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

SF_VIRTUAL_IO memoryIo = {MemoryIo::size, MemoryIo::seek, MemoryIo::read, MemoryIo::write, MemoryIo::tell};

}  // namespace

std::unique_ptr<SndfileSource> SndfileSource::open(std::shared_ptr<const std::string> bytes,
                                                   std::string& error) {
    std::unique_ptr<SndfileSource> source(new SndfileSource(std::move(bytes)));
    SF_INFO info{};
    source->file_ = sf_open_virtual(&memoryIo, SFM_READ, &info, source.get());
    if (source->file_ == nullptr) {
        // A null handle asks libsndfile for the error of the failed open, as there is no file to
        // ask.
        error = std::string("not a sound file (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
        info.samplerate > kMaxSampleRate) {
        error = "unsupported sound format (" + std::to_string(info.channels) + " channels at " +
                std::to_string(info.samplerate) + " Hz)";
        return nullptr;
    }
    source->channels_ = info.channels;
    source->sampleRate_ = info.samplerate;
    return source;
}

SndfileSource::~SndfileSource() {
    // The destructor body runs before the members go, so the bytes are still there while
    // libsndfile closes.
    if (file_) sf_close(file_);
}

std::size_t SndfileSource::read(std::span<float> out) {
    // Rounds down to whole frames: 10 floats at 4 channels ask for 2 frames. open has ruled out
    // zero channels.
    const auto frames = static_cast<sf_count_t>(out.size() / static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_, out.data(), frames);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void SndfileSource::rewind() {
    sf_seek(file_, 0, SEEK_SET);
}

}  // namespace kx::sound
