// The media track: play, pause, stop, its end, volume and balance, as heard on the loopback output.
#include "sound_fixture.h"

#include <sndfile.h>

namespace kx::sound::testing {
namespace {

constexpr double kHeard = 0.05;
constexpr double kSilence = 1e-4;

class MediaTest : public SoundTest {
  protected:
    // Expects no untagged line in the log, so a test that has provoked failures must clear log_
    // first. A failed ASSERT only leaves this helper; the test itself goes on.
    void loadTrack(double seconds = 2) {
        manager().SOUNDLOADMEDIA(
            writeTone(folder_ + "/track.ogg",
                      {.seconds = seconds, .channels = 2, .format = SF_FORMAT_OGG | SF_FORMAT_VORBIS}));
        ASSERT_TRUE(words().empty()) << ::testing::PrintToString(log_);
    }
};

// Each levelsOver renders further output and so moves the track on. The checks of the playing
// state come before it, because they must hold right after the call and not only after some
// pumping.
TEST_F(MediaTest, PlaysPausesResumesAndStops) {
    loadTrack();
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());  // loaded, waiting for play
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(manager().SOUNDPLAYMEDIA());
    EXPECT_TRUE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_GT(levelsOver(0.2).both(), kHeard);
    EXPECT_TRUE(manager().SOUNDPAUSEMEDIA());
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(manager().SOUNDPLAYMEDIA());
    EXPECT_GT(levelsOver(0.2).both(), kHeard);
    EXPECT_TRUE(manager().SOUNDSTOPMEDIA());
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
}

TEST_F(MediaTest, AnEndedTrackIsRewoundAndPlaysAgainFromTheStart) {
    loadTrack(0.5);
    manager().SOUNDPLAYMEDIA();
    // 0.45 and 0.2 seconds add up to 0.65, past the end of the half-second track. The manager
    // notices the end while it is pumped, so the state is checked only after rendering.
    EXPECT_GT(levelsOver(0.45).both(), kHeard);
    render(0.2);
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(manager().SOUNDPLAYMEDIA());
    EXPECT_GT(levelsOver(0.45).both(), kHeard);  // the whole track again
    render(0.2);
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
}

TEST_F(MediaTest, ALongTrackKeepsPlayingWhileThePumpRuns) {
    loadTrack(3);
    manager().SOUNDPLAYMEDIA();
    const std::vector<float> played = render(2.9);
    for (std::size_t second = 0; second < 2; ++second) {
        // 88200 samples are one second of stereo at 44100 Hz. Measuring the two whole seconds
        // apart shows a gap that an average over all 2.9 seconds could hide.
        const std::vector<float> part(played.begin() + static_cast<std::ptrdiff_t>(second * 88200),
                                      played.begin() + static_cast<std::ptrdiff_t>((second + 1) * 88200));
        EXPECT_GT(levelsOf(part).both(), kHeard) << second;
    }
}

TEST_F(MediaTest, VolumeAndBalanceSetTheChannelLevels) {
    loadTrack(6);
    manager().SOUNDPLAYMEDIA();
    // The reference for the ratios below, taken before any level is set. It and the seven rounds
    // of 0.6 seconds use 4.3 seconds, so the track must be longer than that.
    const Levels full = levelsOver(0.1);
    struct Case {
        std::int32_t volume, balance;
        double left, right;  // relative to full volume
    };
    // -600 is -6 dB, a factor of about 0.5. A positive balance lowers the left channel and a
    // negative one the right. The last case returns to full level after silence.
    for (const Case& c :
         {Case{-600, 0, 0.5, 0.5}, Case{0, 600, 0.5, 1}, Case{0, -2000, 1, 0.1}, Case{0, 10000, 0, 1},
          Case{0, -10000, 1, 0}, Case{-10000, 0, 0, 0}, Case{0, 0, 1, 1}}) {
        manager().SOUNDSETMEDIAVOLUME(c.volume);
        manager().SOUNDSETMEDIABALANCE(c.balance);
        render(0.5);  // the balance applies to what is queued from now on
        const Levels levels = levelsOver(0.1);
        EXPECT_NEAR(levels.left / full.left, c.left, 0.03) << c.volume << " " << c.balance;
        EXPECT_NEAR(levels.right / full.right, c.right, 0.03) << c.volume << " " << c.balance;
    }
    EXPECT_TRUE(words().empty()) << ::testing::PrintToString(log_);
}

// Without a track even a valid level of 0 fails and logs its word, while play, pause and stop just
// answer false and log nothing.
TEST_F(MediaTest, LevelsOutOfRangeOrWithoutATrackFailWithTheirWords) {
    manager().SOUNDSETMEDIAVOLUME(0);
    manager().SOUNDSETMEDIABALANCE(0);
    EXPECT_FALSE(manager().SOUNDPLAYMEDIA());
    EXPECT_FALSE(manager().SOUNDPAUSEMEDIA());
    EXPECT_FALSE(manager().SOUNDSTOPMEDIA());
    // Copied before the log is cleared, since loadTrack expects a log without words.
    const std::vector<std::string> withoutTrack = words();
    log_.clear();
    loadTrack();
    // One step outside each end: volume runs from -10000 to 0, balance from -10000 to 10000.
    for (std::int32_t volume : {1, -10001})
        manager().SOUNDSETMEDIAVOLUME(volume);
    for (std::int32_t balance : {10001, -10001})
        manager().SOUNDSETMEDIABALANCE(balance);
    EXPECT_EQ(withoutTrack, (std::vector<std::string>{"SoundSetMediaVolume", "SoundSetMediaBalance"}));
    EXPECT_EQ(words(), (std::vector<std::string>{"SoundSetMediaVolume", "SoundSetMediaVolume",
                                                 "SoundSetMediaBalance", "SoundSetMediaBalance"}));
}

TEST_F(MediaTest, ANewTrackEndsThePlayingOneAndWaitsForPlay) {
    loadTrack();
    manager().SOUNDPLAYMEDIA();
    render(0.1);
    manager().SOUNDLOADMEDIA(writeFile(folder_ + "/chord.mid", midiChord(2)));
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(manager().SOUNDPLAYMEDIA());
    EXPECT_GT(levelsOver(0.3).both(), 0.01);  // MIDI plays as media too

    manager().SOUNDLOADMEDIA(folder_ + "/missing.ogg");  // a failed load leaves no track
    // Exactly one word, so the MIDI load before it logged none.
    EXPECT_EQ(words(), std::vector<std::string>{"SoundLoadMedia"});
    EXPECT_FALSE(manager().SOUNDPLAYMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
}

// Unlike the primary sound, which a reset removes, the media track stays loaded and can be played
// again without another load.
TEST_F(MediaTest, ResetStopsTheTrackAndKeepsIt) {
    loadTrack();
    manager().SOUNDPLAYMEDIA();
    render(0.1);
    manager().SOUNDRESET();
    EXPECT_FALSE(manager().SOUNDISPLAYINGMEDIA());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(manager().SOUNDPLAYMEDIA());
    EXPECT_GT(levelsOver(0.1).both(), kHeard);
}

}  // namespace
}  // namespace kx::sound::testing
