/*
 * Plays one sound either from a fully decoded buffer shared by several OpenAL sources, or from a
 * stream with a single source. create() makes that choice once, and the other methods follow it by
 * testing stream_. placement_ holds the current position, distances and gain: the setters store a
 * value and pass it to every existing source, and place() gives the stored values to a new one.
 * Voices are created only when play() needs them.
 */
#include "sound/positional_sound.h"

#include "sound/pcm.h"

namespace kx::sound {
namespace {

// Master volumes above 0 dB raise the level, so the source gain may exceed OpenAL's default cap.
constexpr float kMaxGain = 10.0f;

bool decodeWhole(SampleSource& decoder, std::vector<float>& mono, std::string& error) {
    // The limit is in mono samples: at 44100 Hz it is 3600 * 44100 = 158,760,000. It is tested
    // after each block, so the vector can exceed it by at most one block before the sound is
    // refused.
    const auto limit = static_cast<std::size_t>(PositionalSound::kMaxBufferedSeconds * decoder.sampleRate());
    std::vector<float> block(StreamPlayer::kBufferFrames * static_cast<std::size_t>(decoder.channels()));
    while (std::size_t frames = decoder.read(block)) {
        mixdown(std::span<const float>(block).first(frames * static_cast<std::size_t>(decoder.channels())),
                decoder.channels(), 1, mono);
        if (mono.size() > limit) {
            error = "sound longer than an hour";
            return false;
        }
    }
    if (mono.empty()) {
        error = "sound without samples";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<PositionalSound> PositionalSound::create(std::unique_ptr<SampleSource> decoder,
                                                         std::string& error) {
    std::unique_ptr<PositionalSound> sound(new PositionalSound);
    if (decoder->synthesized()) {
        // The 1 asks for mono output, which OpenAL needs in order to place the stream.
        sound->stream_ = std::make_unique<StreamPlayer>(std::move(decoder), 1);
        if (!sound->stream_->valid()) {
            error = "no sound source left";
            return nullptr;
        }
        sound->place(sound->stream_->source());
        return sound;
    }
    std::vector<float> mono;
    if (!decodeWhole(*decoder, mono, error)) return nullptr;
    const std::vector<std::int16_t> pcm = toPcm16(mono);
    if (!sound->buffer_ ||
        !uploadPcm16(sound->buffer_.id(), 1, pcm.data(), pcm.size(), decoder->sampleRate())) {
        error = "the sound does not fit in a buffer";
        return nullptr;
    }
    return sound;
}

// Sets everything a fresh source needs, so a voice created after the setters ran sounds the same
// as the older ones.
void PositionalSound::place(ALuint source) const {
    const math::TVec3f& p = placement_.position;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, p.x, p.y, p.z);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    alSourcef(source, AL_REFERENCE_DISTANCE, placement_.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, placement_.maxDistance);
    alSourcef(source, AL_MAX_GAIN, kMaxGain);
    alSourcef(source, AL_GAIN, placement_.gain);
}

template <typename F>
void PositionalSound::forEachSource(F action) {
    if (stream_) action(stream_->source());
    for (const AlSource& voice : voices_)
        action(voice.id());
}

// Looks for a voice that is not playing, then creates one while there are fewer than eight, then
// takes a busy one. Answers 0 only when there is no voice at all and none can be created.
ALuint PositionalSound::freeVoice() {
    for (const AlSource& voice : voices_) {
        ALint state = 0;
        alGetSourcei(voice.id(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) return voice.id();
    }
    if (voices_.size() < kMaxVoices) {
        AlSource voice;
        if (voice) {
            // buffer_ is declared before voices_, so the voices are destroyed first; OpenAL
            // refuses to delete a buffer that is still attached to a source.
            alSourcei(voice.id(), AL_BUFFER, static_cast<ALint>(buffer_.id()));
            place(voice.id());
            voices_.push_back(std::move(voice));
            return voices_.back().id();
        }
        // When OpenAL has no source left but this sound already owns some, one of those is reused
        // below.
        if (voices_.empty()) return 0;
    }
    // Every voice is busy: the one started longest ago starts over.
    return voices_[nextReused_++ % voices_.size()].id();
}

bool PositionalSound::play(Mode mode) {
    if (stream_) {
        // A stream has one source, so Secondary cannot mix in a second copy: a running stream goes
        // on, and only an ended one is stopped before it is played again.
        if (mode == Mode::Primary || stream_->ended()) stream_->stop();
        return stream_->play();
    }
    // Once all voices are stopped, freeVoice() finds the first one idle, so a primary sound is not
    // heard twice at once.
    if (mode == Mode::Primary) stop();
    const ALuint voice = freeVoice();
    if (voice == 0) return false;
    // Clears an error left by earlier calls, so that the test below speaks only of alSourcePlay().
    alGetError();
    alSourcePlay(voice);
    return alGetError() == AL_NO_ERROR;
}

void PositionalSound::stop() {
    if (stream_) stream_->stop();
    for (const AlSource& voice : voices_)
        alSourceStop(voice.id());
}

// A buffered sound counts as playing while at least one of its voices does.
bool PositionalSound::playing() {
    if (stream_) return stream_->running();
    for (const AlSource& voice : voices_) {
        ALint state = 0;
        alGetSourcei(voice.id(), AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void PositionalSound::setDistances(float minDistance, float maxDistance) {
    placement_.minDistance = minDistance;
    placement_.maxDistance = maxDistance;
    forEachSource([&](ALuint source) {
        alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
        alSourcef(source, AL_MAX_DISTANCE, maxDistance);
    });
}

void PositionalSound::setPosition(const math::TVec3f& position) {
    placement_.position = position;
    forEachSource(
        [&](ALuint source) { alSource3f(source, AL_POSITION, position.x, position.y, position.z); });
}

void PositionalSound::setGain(float gain) {
    placement_.gain = gain;
    forEachSource([&](ALuint source) { alSourcef(source, AL_GAIN, gain); });
}

void PositionalSound::pump() {
    // Buffered voices need no refilling, as OpenAL plays their buffer by itself.
    if (stream_) stream_->pump();
}

}  // namespace kx::sound
