/*
 * Checks that a hand-made MIDI file is accepted with an empty answer, and that damaged or cut
 * copies are refused with a text naming the problem.
 */
#include "sound/midi_file.h"

#include "sound_fixture.h"

#include <gtest/gtest.h>

namespace kx::sound {
namespace {

TEST(MidiFile, AcceptsAWellFormedFileAndEveryDamageIsNamed) {
    const std::string good = testing::midiChord();
    EXPECT_EQ(checkMidiFile(good), "");
    struct Case {
        std::string bytes;
        const char* problem;
    };
    // In the 14-byte header, bytes 8 and 9 hold the format and 12 and 13 the division. The track
    // chunk starts at 14, and byte 21 is the low byte of its length, so adding 1 claims a byte
    // that is not there.
    std::string format3 = good, noDivision = good, noTracks = good, longTrack = good;
    format3[9] = 3;
    noDivision[12] = noDivision[13] = 0;
    noTracks[14] = 'X';  // the only track chunk is of another kind
    longTrack[21] = static_cast<char>(longTrack[21] + 1);
    for (const Case& c : {Case{"RIFF", "not a MIDI file"}, Case{format3, "format"},
                          Case{noDivision, "time division"}, Case{noTracks, "without tracks"},
                          Case{longTrack, "past the end"}, Case{good + "MT", "inside a chunk header"}}) {
        EXPECT_NE(checkMidiFile(c.bytes).find(c.problem), std::string::npos) << c.problem;
    }
    // Every truncation is refused, never read past.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_NE(checkMidiFile(good.substr(0, size)), "") << size;
}

}  // namespace
}  // namespace kx::sound
