/*
 * Turns MIDI bytes into interleaved stereo floats by running a FluidSynth player inside a
 * synthesizer. open() checks the bytes, builds settings, synthesizer and player in that order, and
 * hands out a source that is ready to be read. Each read() renders one block, which also moves the
 * song forward, and then looks for the end of the song and of its tail. rewind() replaces the
 * player but keeps the synthesizer, so the soundfont is not loaded again.
 */
#include "sound/midi_source.h"

#include "sound/midi_file.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kx::sound {
namespace {

constexpr double kSynthGain = 0.6;
// Below this peak a block of the tail counts as silence.
constexpr float kSilence = 1.0e-4f;

// FluidSynth prints its warnings to standard error; the manager reports failures itself.
void silenceSynthLog() {
    // FluidSynth's log functions are set for the whole process, so once is enough for every
    // source.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

float peakOf(std::span<const float> samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

}  // namespace

std::string soundfontPath() {
    const char* chosen = std::getenv(kSoundfontVariable);
    return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultSoundfont;
}

std::unique_ptr<MidiSource> MidiSource::open(std::shared_ptr<const std::string> bytes, int sampleRate,
                                             const std::string& soundfont, std::string& error) {
    error = checkMidiFile(*bytes);
    if (!error.empty()) return nullptr;
    silenceSynthLog();
    // From here on the unique_ptr owns whatever has been built, so each early return below frees a
    // half-built source through the destructor.
    std::unique_ptr<MidiSource> source(new MidiSource(std::move(bytes), sampleRate));
    source->settings_ = new_fluid_settings();
    if (source->settings_ == nullptr) {
        error = "the synthesizer cannot start";
        return nullptr;
    }
    // The settings have to be in place before new_fluid_synth(), which takes its sample rate from
    // them.
    fluid_settings_setnum(source->settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setstr(source->settings_, "player.timing-source", "sample");
    // This turns off the synthesizer's own locking, so calls on one source must not overlap
    // between threads.
    fluid_settings_setint(source->settings_, "synth.threadsafe-api", 0);
    // FluidSynth's default gain (0.2) leaves a single instrument near -40 dB; music should stand
    // beside wave sounds.
    fluid_settings_setnum(source->settings_, "synth.gain", kSynthGain);
    source->synth_ = new_fluid_synth(source->settings_);
    if (source->synth_ == nullptr) {
        error = "the synthesizer cannot start";
        return nullptr;
    }
    if (fluid_synth_sfload(source->synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
        error = "cannot load the soundfont " + soundfont;
        return nullptr;
    }
    if (!source->startPlayer()) {
        error = "the MIDI player cannot start";
        return nullptr;
    }
    return source;
}

// Deletes in the reverse order of creation, because the player uses the synthesizer and the
// synthesizer uses the settings. Any of the three is null when open() gave up early.
MidiSource::~MidiSource() {
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

// Starting the player makes no sound yet: with sample timing the song advances only while read()
// renders.
bool MidiSource::startPlayer() {
    player_ = new_fluid_player(synth_);
    return player_ != nullptr && fluid_player_add_mem(player_, bytes_->data(), bytes_->size()) == FLUID_OK &&
           fluid_player_play(player_) == FLUID_OK;
}

bool MidiSource::songOver() const {
    if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE) return true;
    const int total = fluid_player_get_total_ticks(player_);
    // A total of 0 means no song length is known; without that test, tick 0 would already count as
    // the end.
    return total > 0 && fluid_player_get_current_tick(player_) >= total;
}

std::size_t MidiSource::read(std::span<float> out) {
    if (silent_ || player_ == nullptr) return 0;
    const std::size_t frames = out.size() / 2;
    // Left samples go to indexes 0, 2, 4 and right samples to 1, 3, 5 of the same buffer.
    fluid_synth_write_float(synth_, static_cast<int>(frames), out.data(), 0, 2, out.data(), 1, 2);
    if (songOver()) {
        // The whole block in which the end is noticed counts as tail. At 44100 Hz the tail is cut
        // after 2.0 * 44100 = 88200 frames. The block that sets silent_ is still returned; the
        // next read() answers 0.
        tailFrames_ += frames;
        const auto maxTail = static_cast<std::size_t>(kMaxTailSeconds * sampleRate_);
        silent_ = peakOf(out.first(frames * 2)) < kSilence || tailFrames_ >= maxTail;
    }
    return frames;
}

void MidiSource::rewind() {
    if (player_) delete_fluid_player(player_);
    // Ends notes still sounding and resets the controllers, so nothing of the old run carries over
    // into the new one.
    fluid_synth_system_reset(synth_);
    tailFrames_ = 0;
    silent_ = false;
    // A player that was created but did not start is dropped; with player_ null, read() answers 0
    // instead of rendering silence without end.
    if (!startPlayer() && player_ != nullptr) {
        delete_fluid_player(player_);
        player_ = nullptr;
    }
}

}  // namespace kx::sound
