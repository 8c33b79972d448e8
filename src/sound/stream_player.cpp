/*
 * Streams a decoder through an OpenAL source by cycling a fixed set of buffers between a free list
 * and the source's queue. play fills the queue, and pump takes back the buffers that were heard,
 * decodes into them and queues them again. drained_ marks the end of decoding, while ended_ waits
 * until the queued sound has been heard too. stop resets both and the decoder, so a track that has
 * ended needs it before it can play again.
 */
#include "sound/stream_player.h"

#include "sound/pcm.h"

#include <algorithm>

namespace kx::sound {

StreamPlayer::StreamPlayer(std::unique_ptr<SampleSource> decoder, int channels)
    : decoder_(std::move(decoder)), channels_(channels) {
    for (const AlBuffer& buffer : buffers_)
        free_.push_back(buffer.id());
}

StreamPlayer::~StreamPlayer() {
    // Queued buffers cannot be deleted.
    if (source_) stop();
}

bool StreamPlayer::valid() const {
    return source_ &&
           std::all_of(buffers_.begin(), buffers_.end(), [](const AlBuffer& b) { return bool(b); });
}

bool StreamPlayer::fill(ALuint buffer) {
    const auto from = static_cast<std::size_t>(decoder_->channels());
    decoded_.resize(kBufferFrames * from);
    const std::size_t frames = decoder_->read(decoded_);
    if (frames == 0) return false;
    mixed_.clear();
    // The read may be short, so only the frames delivered are mixed, not the stale rest of
    // decoded_.
    mixdown(std::span<const float>(decoded_).first(frames * from), decoder_->channels(), channels_, mixed_);
    if (channels_ == 2) {
        for (std::size_t i = 0; i < mixed_.size(); i += 2) {
            mixed_[i] *= leftGain_;
            mixed_[i + 1] *= rightGain_;
        }
    }
    const std::vector<std::int16_t> pcm = toPcm16(mixed_);
    return uploadPcm16(buffer, channels_, pcm.data(), pcm.size(), decoder_->sampleRate());
}

void StreamPlayer::queueFreeBuffers() {
    while (!drained_ && !free_.empty()) {
        const ALuint buffer = free_.back();
        // A buffer leaves the free list only after it was filled. An upload that fails ends the
        // stream just as the end of the data does.
        if (!fill(buffer)) {
            drained_ = true;
            break;
        }
        free_.pop_back();
        alSourceQueueBuffers(source_.id(), 1, &buffer);
    }
}

bool StreamPlayer::play() {
    if (!valid()) return false;
    if (state_ == State::Playing) return true;
    // A paused source still has its queue, so only a stopped one is filled before starting.
    if (state_ == State::Stopped) queueFreeBuffers();
    state_ = State::Playing;
    // Clears an older error, so the check at the end concerns this start.
    alGetError();
    alSourcePlay(source_.id());
    pump();
    return alGetError() == AL_NO_ERROR;
}

void StreamPlayer::pause() {
    if (state_ != State::Playing) return;
    alSourcePause(source_.id());
    state_ = State::Paused;
}

void StreamPlayer::stop() {
    // OpenAL refuses to detach the queue of a playing source, so the stop comes first.
    alSourceStop(source_.id());
    alSourcei(source_.id(), AL_BUFFER, 0);  // takes every buffer off the queue
    // Rebuilt from buffers_ because the list may still hold some ids, and appending would list
    // them twice.
    free_.clear();
    for (const AlBuffer& buffer : buffers_)
        free_.push_back(buffer.id());
    decoder_->rewind();
    state_ = State::Stopped;
    drained_ = false;
    ended_ = false;
}

bool StreamPlayer::running() {
    pump();
    return state_ == State::Playing && !ended_;
}

void StreamPlayer::pump() {
    if (state_ != State::Playing || ended_) return;
    ALint processed = 0;
    alGetSourcei(source_.id(), AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_.id(), 1, &buffer);
        free_.push_back(buffer);
    }
    queueFreeBuffers();
    ALint queued = 0, alState = 0;
    alGetSourcei(source_.id(), AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_.id(), AL_SOURCE_STATE, &alState);
    // Both conditions count: an empty queue alone may mean a late pump, and a drained decoder may
    // still have buffers waiting to be heard.
    if (queued == 0 && drained_) {
        ended_ = true;
    } else if (alState != AL_PLAYING) {
        alSourcePlay(source_.id());  // it ran dry before this pump came
    }
}

void StreamPlayer::setChannelGains(float left, float right) {
    // Buffers already queued keep their old gains, so a change is heard once they have played:
    // with four full ones at 44.1 kHz, 4 * 4096 / 44100, about 0.37 s later.
    leftGain_ = left;
    rightGain_ = right;
}

}  // namespace kx::sound
