/*
 * Makes the sounds that the tests play and measures what comes out. The constructor gives the
 * manager a loopback output, so time passes only when a test renders: render pulls stereo frames
 * block by block and pumps the manager after each, and levelsOf reduces them to a level per
 * channel. The manager's callbacks write into the fixture's log and message count, which the tests
 * read back.
 */
#include "sound_fixture.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace kx::sound::testing {

std::string writeTone(const std::string& path, const Tone& tone) {
    SF_INFO info{};
    info.channels = tone.channels;
    info.samplerate = tone.sampleRate;
    info.format = tone.format != 0 ? tone.format : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(tone.seconds * tone.sampleRate);
    std::vector<float> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / tone.sampleRate;
        const auto s =
            static_cast<float>(tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * t));
        // One copy per channel makes an interleaved frame.
        samples.insert(samples.end(), static_cast<std::size_t>(tone.channels), s);
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    return path;
}

std::string midiChord(int beats) {
    const std::uint32_t ticks = 480u * static_cast<std::uint32_t>(beats);
    std::string track = {
        '\x00', '\xC0', '\x00',                                                          // piano
        '\x00', '\x90', '\x3C', '\x64', '\x00', '\x40', '\x64', '\x00', '\x43', '\x64',  // C E G on
    };
    // Seven bits a byte, the high bit marking that more follow: 480 ticks become 0x83 0x60. Two
    // bytes reach 16383 ticks, so at most 34 beats.
    track += static_cast<char>(0x80 | ((ticks >> 7) & 0x7F));  // the delta as a variable-length number
    track += static_cast<char>(ticks & 0x7F);
    track += std::string{'\x80', '\x3C', '\x40', '\x00', '\x40', '\x40', '\x00', '\x43', '\x40'};
    track += std::string{'\x00', '\xFF', '\x2F', '\x00'};  // end of track
    auto bigEndian32 = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // Format 0, one track, 0x01E0 = 480 ticks a beat. No tempo is set, so MIDI's default of half a
    // second a beat applies.
    return std::string("MThd") + bigEndian32(6) + std::string{'\0', '\0', '\0', '\x01', '\x01', '\xE0'} +
           "MTrk" + bigEndian32(track.size()) + track;
}

std::string writeFile(const std::string& path, const std::string& bytes) {
    kx::testing::writeFile(path, bytes);
    return path;
}

Levels levelsOf(const std::vector<float>& stereo) {
    Levels levels;
    const double frames = static_cast<double>(stereo.size() / 2);
    // Without frames the levels stay 0 instead of dividing by zero.
    if (frames == 0) return levels;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        levels.left += stereo[i] * stereo[i];
        levels.right += stereo[i + 1] * stereo[i + 1];
    }
    levels.left = std::sqrt(levels.left / frames);
    levels.right = std::sqrt(levels.right / frames);
    return levels;
}

SoundTest::SoundTest() {
    SoundHost host;
    // The callbacks capture this; manager_ is the last member and destroyed first, while the log
    // and hook they use still exist.
    host.processMessages = [this] {
        ++messageRounds_;
        if (onMessages_) onMessages_();
    };
    host.log = core::Log([this](std::string_view line) { log_.emplace_back(line); });
    host.openOutput = [] { return AudioOutput::openLoopback(); };
    host.soundfont = soundfontPath();
    manager_ = std::make_unique<OpenALSoundManager>(std::move(host));
}

std::vector<std::string> SoundTest::words() const {
    std::vector<std::string> words;
    for (const std::string& line : log_) {
        if (!line.starts_with("Sound: ")) words.push_back(line);
    }
    return words;
}

std::vector<float> SoundTest::render(double seconds) {
    constexpr std::size_t kBlockFrames = 1024;
    AudioOutput* output = manager_->output();
    const auto frames = static_cast<std::size_t>(seconds * output->sampleRate());
    std::vector<float> stereo(frames * 2);
    for (std::size_t at = 0; at < frames; at += kBlockFrames) {
        // The last block may be shorter, so exactly the requested frames are rendered.
        const std::size_t block = std::min(kBlockFrames, frames - at);
        output->render(std::span<float>(stereo).subspan(at * 2, block * 2));
        manager_->pump();
    }
    return stereo;
}

}  // namespace kx::sound::testing
