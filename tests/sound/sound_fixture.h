// Sound tests: a sound manager on a loopback output that the test renders itself, fixtures written
// by the test (tones through libsndfile, MIDI by hand) and the levels of what was rendered.
#pragma once

#include "sound/midi_source.h"
#include "sound/openal_sound_manager.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::sound::testing {


struct Tone {
    double seconds = 0.5;
    double frequency = 440;
    float amplitude = 0.5f;
    int channels = 1;
    int sampleRate = 44100;
    int format = 0;  // libsndfile major and minor format; 0 is 16-bit WAV
};
// Writes a sine tone (the same on every channel) and answers its path.
std::string writeTone(const std::string& path, const Tone& tone = {});
// A format 0 MIDI file: a piano chord held for `beats` beats at 120 beats a minute.
std::string midiChord(int beats = 1);
std::string writeFile(const std::string& path, const std::string& bytes);

// Root-mean-square level of each channel of rendered stereo frames.
struct Levels {
    double left = 0, right = 0;
    double both() const { return (left + right) / 2; }
};
Levels levelsOf(const std::vector<float>& stereo);

class SoundTest : public ::testing::Test {
  protected:
    SoundTest();

    OpenALSoundManager& manager() { return *manager_; }
    // The log words: the lines that are not tagged "Sound: ".
    std::vector<std::string> words() const;
    // Renders the next `seconds` of output, pumping the manager between blocks as the player's
    // message processing would.
    std::vector<float> render(double seconds);
    Levels levelsOver(double seconds) { return levelsOf(render(seconds)); }

    std::string folder_ = kx::testing::freshTestFolder("sound");
    std::vector<std::string> log_;  // every line the manager logged
    int messageRounds_ = 0;
    std::function<void()> onMessages_;  // runs inside each round of message processing
    std::unique_ptr<OpenALSoundManager> manager_;
};

}  // namespace kx::sound::testing
