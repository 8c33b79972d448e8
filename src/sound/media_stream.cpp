/*
 * Plays one decoded stream through a StreamPlayer that load() creates. Until a load succeeds, the
 * controls return false and pump() does nothing.
 */
#include "sound/media_stream.h"

namespace kx::sound {

// Replaces the previous player even when the new one turns out invalid, so a failed load leaves
// nothing to play.
bool MediaStream::load(std::unique_ptr<SampleSource> decoder) {
    player_ = std::make_unique<StreamPlayer>(std::move(decoder), 2);
    if (player_->valid()) {
        alSourcei(player_->source(), AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(player_->source(), AL_ROLLOFF_FACTOR, 0);  // plain stereo, never placed
        return true;
    }
    player_.reset();
    return false;
}

bool MediaStream::play() {
    return player_ && player_->play();
}

bool MediaStream::pause() {
    if (!player_) return false;
    player_->pause();
    return true;
}

bool MediaStream::stop() {
    if (!player_) return false;
    player_->stop();
    return true;
}

// More than a query: it pumps the player and stops it once it has ended, before reading running().
bool MediaStream::playing() {
    if (!player_) return false;
    player_->pump();
    if (player_->ended()) player_->stop();
    return player_->running();
}

// A level set without a player is refused, not kept for the next load.
bool MediaStream::setVolume(std::int32_t hundredthsOfDb) {
    const std::optional<float> gain = mediaGain(hundredthsOfDb);
    if (!player_ || !gain) return false;
    alSourcef(player_->source(), AL_GAIN, *gain);
    return true;
}

bool MediaStream::setBalance(std::int32_t hundredthsOfDb) {
    const std::optional<ChannelGains> gains = mediaBalance(hundredthsOfDb);
    if (!player_ || !gains) return false;
    player_->setChannelGains(gains->left, gains->right);
    return true;
}

void MediaStream::pump() {
    if (player_) player_->pump();
}

}  // namespace kx::sound
