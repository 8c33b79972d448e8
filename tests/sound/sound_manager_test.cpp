// The sound manager on a loopback output: what the script's operations make the listener hear.
#include "sound_fixture.h"

#include <sndfile.h>

namespace kx::sound::testing {
namespace {

constexpr double kHeard = 0.05;    // RMS of a tone that plays
constexpr double kSilence = 1e-4;  // RMS of nothing at all

class SoundManagerTest : public SoundTest {
  protected:
    // With the default Tone this is half a second of mono 440 Hz, the length the timings in the
    // tests below rely on.
    std::string tone(const std::string& name, const Tone& t = {}) {
        return writeTone(folder_ + "/" + name, t);
    }
};

// Loading alone makes no sound, and stopping takes effect in the playing state at once. The second
// run renders 0.4 and then 0.2 seconds, past the end of the half-second tone, after which the
// sound must report that it is over without a stop.
TEST_F(SoundManagerTest, AWavePlaysUntilStoppedOrOver) {
    const std::int32_t handle = manager().SOUNDGETHANDLE(tone("tone.wav"));
    ASSERT_EQ(handle, 0) << ::testing::PrintToString(log_);
    EXPECT_LT(levelsOver(0.05).both(), kSilence);  // loaded, not started
    manager().SOUNDPLAY(handle);
    EXPECT_TRUE(manager().SOUNDISPLAYING(handle));
    EXPECT_GT(levelsOver(0.1).both(), kHeard);
    manager().SOUNDSTOP(handle);
    EXPECT_FALSE(manager().SOUNDISPLAYING(handle));
    EXPECT_LT(levelsOver(0.05).both(), kSilence);

    manager().SOUNDPLAY(handle);  // from the start again, then to its end
    EXPECT_GT(levelsOver(0.4).both(), kHeard);
    render(0.2);
    EXPECT_FALSE(manager().SOUNDISPLAYING(handle));
    EXPECT_TRUE(words().empty()) << ::testing::PrintToString(log_);
}

// One handle can sound more than once at a time. Two equal waves in phase add their amplitudes and
// so double the RMS level; a restart of the same copy would leave it at the level of one.
TEST_F(SoundManagerTest, PlayingAHandleAgainMixesASecondCopy) {
    const std::int32_t handle = manager().SOUNDGETHANDLE(tone("tone.wav"));
    manager().SOUNDPLAY(handle);
    const double once = levelsOver(0.1).both();
    // The single copy is stopped first, otherwise three would be mixed and the first would be out
    // of step with the others.
    manager().SOUNDSTOP(handle);
    manager().SOUNDPLAY(handle);
    manager().SOUNDPLAY(handle);  // both copies start in the same block, in phase
    EXPECT_NEAR(levelsOver(0.1).both(), 2 * once, 0.1 * once);
}

// Positive x is to the listener's right. The last two cases also vary z, ahead and behind, which
// must not change the louder side.
TEST_F(SoundManagerTest, SoundsAreHeardWhereTheScriptPlacesThem) {
    const std::int32_t handle = manager().SOUNDGETHANDLE(tone("tone.wav", {.seconds = 2}));
    manager().SOUNDPLAY(handle);
    struct Case {
        math::TVec3f position;
        bool louderRight;
    };
    for (const Case& c :
         {Case{{2, 0, 0}, true}, Case{{-2, 0, 0}, false}, Case{{3, 0, -1}, true}, Case{{-3, 0, 5}, false}}) {
        manager().SOUNDSETPOS(handle, c.position);
        // This stretch is thrown away, so that the glide between two places does not blur the
        // levels measured next.
        render(0.02);  // OpenAL Soft glides to a new position
        const Levels levels = levelsOver(0.05);
        const double near = c.louderRight ? levels.right : levels.left;
        const double far = c.louderRight ? levels.left : levels.right;
        EXPECT_GT(near, 2 * far) << c.position.x << " " << c.position.z;
    }
}

// With stereo compatibility on, a position behind the listener is folded to the front by making z
// negative: (1, 2, 3) is heard at (1, 2, -3), while (1, 2, -3) stays. With it off the position
// passes unchanged. The same holds for handles and the primary sound.
TEST_F(SoundManagerTest, PositionsReachOpenALInTheViewFrameOrFoldedAhead) {
    const std::int32_t handle = manager().SOUNDGETHANDLE(tone("tone.wav"));
    manager().SOUNDLOADPRIMARY(tone("primary.wav"));
    struct Case {
        bool stereoCompatibility;
        math::TVec3f script, heard;
    };
    for (const Case& c : {Case{false, {1, 2, 3}, {1, 2, 3}}, Case{false, {1, 2, -3}, {1, 2, -3}},
                          Case{true, {1, 2, 3}, {1, 2, -3}}, Case{true, {1, 2, -3}, {1, 2, -3}}}) {
        // Set before the positions, so that each case is placed under its own setting.
        manager().SOUNDSETSTEREOCOMPATIBILITY(c.stereoCompatibility);
        manager().SOUNDSETPOS(handle, c.script);
        manager().SOUNDSETPOSPRIMARY(c.script);
        for (const PositionalSound* sound : {manager().sound(handle), manager().primary()}) {
            const math::TVec3f& p = sound->placement().position;
            EXPECT_EQ((std::array{p.x, p.y, p.z}), (std::array{c.heard.x, c.heard.y, c.heard.z}))
                << c.stereoCompatibility << " " << c.script.z;
        }
    }
}

// The call changes the sounds that exist at that moment, the primary included, and is not
// remembered: a sound loaded afterwards starts with a minimum of 1 and a maximum of 1e9. A script
// that loads more sounds has to call it again.
TEST_F(SoundManagerTest, GlobalDistancesReachTheLoadedSoundsOnly) {
    manager().SOUNDLOADPRIMARY(tone("primary.wav"));
    const std::int32_t before = manager().SOUNDGETHANDLE(tone("tone.wav"));
    manager().SOUNDSET3DPARAMETERSGLOBAL(5, 100);
    const std::int32_t after = manager().SOUNDGETHANDLE(tone("tone.wav"));
    for (const PositionalSound* sound : {manager().primary(), manager().sound(before)}) {
        EXPECT_EQ(sound->placement().minDistance, 5);
        EXPECT_EQ(sound->placement().maxDistance, 100);
    }
    EXPECT_EQ(manager().sound(after)->placement().minDistance, 1);
    EXPECT_EQ(manager().sound(after)->placement().maxDistance, 1e9f);

    // Within the minimum distance a sound is at full level; beyond it, it falls off with distance.
    manager().SOUNDPLAY(before);
    // Exactly the minimum distance of 5, the reference at full level. At 50 the level falls to 5 /
    // 50 = a tenth, and 50 is still below the maximum of 100, so that limit plays no part.
    manager().SOUNDSETPOS(before, {0, 0, -5});
    render(0.02);
    const double atMinimum = levelsOver(0.05).both();
    manager().SOUNDSETPOS(before, {0, 0, -50});
    render(0.02);
    EXPECT_NEAR(levelsOver(0.05).both(), atMinimum / 10, atMinimum / 50);
}

TEST_F(SoundManagerTest, MasterVolumeScalesThePositionalSoundsInHundredthsOfADecibel) {
    // A quarter of full scale leaves room for the +600 case, which doubles the amplitude to 0.5
    // and must not clip.
    const std::int32_t handle =
        manager().SOUNDGETHANDLE(tone("tone.wav", {.seconds = 2, .amplitude = 0.25f}));
    manager().SOUNDPLAY(handle);
    const double full = levelsOver(0.1).both();
    // The factor is 10^(volume / 2000): -600 gives about 0.5, 600 about 2 and -2000 exactly 0.1.
    // The tolerance grows with the expected ratio.
    for (auto [volume, ratio] : {std::pair{-600, 0.5}, std::pair{600, 2.0}, std::pair{-2000, 0.1}}) {
        manager().SOUNDSETVOLUME(volume);
        render(0.02);
        EXPECT_NEAR(levelsOver(0.1).both() / full, ratio, 0.03 * ratio) << volume;
    }
    manager().SOUNDSETVOLUME(-600);  // sounds loaded later get the same level
    // Stopped so that only the later sound is measured. It was loaded after the volume was set and
    // must come out at half the level as well.
    manager().SOUNDSTOP(handle);
    const std::int32_t later =
        manager().SOUNDGETHANDLE(tone("later.wav", {.seconds = 2, .amplitude = 0.25f}));
    manager().SOUNDPLAY(later);
    EXPECT_NEAR(levelsOver(0.1).both() / full, 0.5, 0.03);
}

TEST_F(SoundManagerTest, HandlesAreReusedLowestFirstAndTheTableNeverShrinks) {
    const std::string file = tone("tone.wav", {.seconds = 0.05});
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 0);
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 1);
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 2);
    // Freed in the order 1, 0 and handed out again as 0, 1: the lowest free slot wins, whatever
    // the order of the frees.
    manager().SOUNDFREE(1);
    manager().SOUNDFREE(0);
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 0);
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 1);
    EXPECT_EQ(manager().handleCount(), 3);

    manager().SOUNDLOADPRIMARY(file);
    // A reset frees the primary and every handle but keeps the three slots. handleCount is
    // therefore the size of the table and not the number of loaded sounds, and loading starts
    // again at 0.
    manager().SOUNDRESET();
    EXPECT_EQ(manager().primary(), nullptr);
    EXPECT_EQ(manager().handleCount(), 3);
    for (std::int32_t handle = 0; handle < 3; ++handle)
        EXPECT_EQ(manager().sound(handle), nullptr);
    EXPECT_EQ(manager().SOUNDGETHANDLE(file), 0);
}

// The bad handles cover a negative index, a freed slot, one past the end of the table and the
// answer of a failed load. None may throw, touch the loaded sound or write to the log; the whole
// log is checked here, tagged lines included.
TEST_F(SoundManagerTest, OperationsOnHandlesThatHoldNoSoundDoNothing) {
    const std::int32_t handle = manager().SOUNDGETHANDLE(tone("tone.wav"));
    manager().SOUNDGETHANDLE(tone("other.wav"));
    manager().SOUNDFREE(1);
    for (std::int32_t bad : {-1, 1, 2, OpenALSoundManager::kNoHandle}) {
        manager().SOUNDPLAY(bad);
        manager().SOUNDSETPOS(bad, {1, 0, 0});
        manager().SOUNDSET3DPARAMETERS(bad, 2, 3);
        manager().SOUNDSTOP(bad);
        EXPECT_FALSE(manager().SOUNDISPLAYING(bad));
        manager().SOUNDFREE(bad);
    }
    manager().SOUNDPLAYPRIMARY();  // there is no primary
    manager().SOUNDSTOPPRIMARY();
    EXPECT_FALSE(manager().SOUNDISPLAYINGPRIMARY());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    EXPECT_TRUE(log_.empty()) << ::testing::PrintToString(log_);
    EXPECT_NE(manager().sound(handle), nullptr);
}

// A failed load logs two lines: the operation's word alone, then one with the file name in
// brackets and the reason. It answers kNoHandle and takes no slot, so the table still has one
// entry at the end.
TEST_F(SoundManagerTest, AFailedLoadAnswersNoHandleSaysWhyAndNeverPlaysAnotherSlot) {
    const std::int32_t loaded = manager().SOUNDGETHANDLE(tone("tone.wav"));
    ASSERT_EQ(loaded, 0);
    struct Case {
        std::string file;
        std::string reason;
    };
    // Common file systems allow 255 bytes for a name, so 300 cannot be opened and must be reported
    // as too long, not as missing.
    const std::string longName(300, 'x');
    for (const Case& c : {Case{folder_ + "/missing.wav", "cannot find"},
                          Case{writeFile(folder_ + "/text.wav", "plain text, no sound"), "not a sound file"},
                          Case{writeFile(folder_ + "/empty.wav", ""), "not a sound file"},
                          Case{folder_ + "/" + longName + ".wav", "file name too long"}}) {
        log_.clear();
        const std::int32_t handle = manager().SOUNDGETHANDLE(c.file);
        EXPECT_EQ(handle, OpenALSoundManager::kNoHandle) << c.file;
        EXPECT_EQ(words(), std::vector<std::string>{"SoundGetHandle"});
        ASSERT_EQ(log_.size(), 2u);
        EXPECT_NE(log_[1].find("[" + c.file + "]"), std::string::npos) << log_[1];
        EXPECT_NE(log_[1].find(c.reason), std::string::npos) << log_[1];
        // Slot 0 holds a loaded tone all the while, so a failed handle that was mistaken for 0
        // would be heard here.
        manager().SOUNDPLAY(handle);
        EXPECT_LT(levelsOver(0.05).both(), kSilence) << c.file;
    }
    EXPECT_EQ(manager().handleCount(), 1);
}

// A name ending in .mid, in any case, is taken as MIDI without a second try, so a wave under that
// name fails. With other names, .midi among them, the content decides. The failing case comes
// last, so the null primary also shows that the one before it is gone.
TEST_F(SoundManagerTest, PrimaryWavesOggAndMidiPlayByTheirNamesOrTheirContent) {
    const std::string chord = midiChord();
    struct Case {
        std::string file;
        bool loads;
    };
    for (const Case& c : {Case{tone("wave.wav"), true},
                          Case{tone("vorbis.ogg", {.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS}), true},
                          Case{writeFile(folder_ + "/chord.mid", chord), true},
                          Case{writeFile(folder_ + "/CHORD2.MiD", chord), true},
                          Case{writeFile(folder_ + "/chord.midi", chord), true},  // MIDI by its content
                          Case{tone("wave.midi"), true},                          // a wave after all
                          Case{tone("wave.mid"), false}}) {                       // named MIDI, is not
        log_.clear();
        manager().SOUNDLOADPRIMARY(c.file);
        manager().SOUNDPLAYPRIMARY();
        if (c.loads) {
            // The log was cleared at the start of the round, so a word found here belongs to this
            // file.
            EXPECT_TRUE(words().empty()) << c.file << ": " << ::testing::PrintToString(log_);
            EXPECT_TRUE(manager().SOUNDISPLAYINGPRIMARY()) << c.file;
            EXPECT_GT(levelsOver(0.3).both(), 0.01) << c.file;
        } else {
            EXPECT_EQ(words(), std::vector<std::string>{"SoundLoadPrimary"}) << c.file;
            EXPECT_EQ(manager().primary(), nullptr);
        }
    }
}

// After the last note the synthesizer may ring on, for kMaxTailSeconds at most, so the sound
// counts as playing for longer than the half second of the chord. Rendering that tail and another
// half second must bring it to its end.
TEST_F(SoundManagerTest, AMidiPrimaryEndsAfterItsLastNoteAndStartsOverWhenPlayedAgain) {
    manager().SOUNDLOADPRIMARY(writeFile(folder_ + "/chord.mid", midiChord()));  // half a second
    manager().SOUNDPLAYPRIMARY();
    EXPECT_GT(levelsOver(0.4).both(), 0.01);
    // The tail's length comes from the source's own constant, so that the test follows when it is
    // changed.
    render(MidiSource::kMaxTailSeconds + 0.5);
    EXPECT_FALSE(manager().SOUNDISPLAYINGPRIMARY());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    manager().SOUNDPLAYPRIMARY();
    EXPECT_TRUE(manager().SOUNDISPLAYINGPRIMARY());
    EXPECT_GT(levelsOver(0.3).both(), 0.01);
    manager().SOUNDSTOPPRIMARY();
    EXPECT_FALSE(manager().SOUNDISPLAYINGPRIMARY());
    EXPECT_LT(levelsOver(0.1).both(), 1e-3);  // the synthesizer's reverb has no tail left to play
}

// The old sound ends when a new load begins, whether or not that load succeeds: after the missing
// file there is no primary at all, not the previous one.
TEST_F(SoundManagerTest, LoadingANewPrimaryEndsTheOldOne) {
    manager().SOUNDLOADPRIMARY(tone("first.wav"));
    manager().SOUNDPLAYPRIMARY();
    manager().SOUNDLOADPRIMARY(tone("second.wav"));
    EXPECT_FALSE(manager().SOUNDISPLAYINGPRIMARY());
    EXPECT_LT(levelsOver(0.05).both(), kSilence);
    manager().SOUNDLOADPRIMARY(folder_ + "/missing.wav");
    EXPECT_EQ(manager().primary(), nullptr);
}

// These operations wait for at least a millisecond and process messages meanwhile, even when
// nothing is playing or no primary is loaded. Script code can therefore run inside them, which
// their callers have to allow for. Playing and positioning do not wait.
TEST_F(SoundManagerTest, TheSettlingWaitProcessesMessagesForAMillisecondAtLeastOnce) {
    const std::string file = tone("tone.wav");
    const std::int32_t handle = manager().SOUNDGETHANDLE(file);
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    for (const Case& c : {Case{"stop", [&] { manager().SOUNDSTOP(handle); }},
                          Case{"stop primary", [&] { manager().SOUNDSTOPPRIMARY(); }},
                          Case{"free primary", [&] { manager().SOUNDFREEPRIMARY(); }},
                          Case{"load primary", [&] { manager().SOUNDLOADPRIMARY(file); }}}) {
        messageRounds_ = 0;
        const auto start = std::chrono::steady_clock::now();
        c.operation();
        EXPECT_GE(messageRounds_, 1) << c.name;
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1)) << c.name;
    }
    messageRounds_ = 0;
    manager().SOUNDPLAY(handle);
    manager().SOUNDSETPOS(handle, {1, 0, 0});
    EXPECT_EQ(messageRounds_, 0);
}

// Loading processes messages while it waits, so another load can start inside it. The outer one
// answers 0 and the inner one 1: a load has to hold its slot before it waits, or both would end up
// in the same one.
TEST_F(SoundManagerTest, ALoadInsideTheSettlingWaitOfAnotherTakesItsOwnSlot) {
    const std::string file = tone("tone.wav");
    std::int32_t nested = OpenALSoundManager::kNoHandle;
    onMessages_ = [&] {
        if (nested != OpenALSoundManager::kNoHandle) return;
        // The nested load waits too and runs this hook again. Any value other than kNoHandle ends
        // that recursion before the real handle is known.
        nested = OpenALSoundManager::kNoHandle - 1;  // only once
        nested = manager().SOUNDGETHANDLE(file);
    };
    const std::int32_t outer = manager().SOUNDGETHANDLE(file);
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(manager().handleCount(), 2);
    EXPECT_NE(manager().sound(0), manager().sound(1));
}

// A plain TEST, because the fixture always opens a loopback output. Here openOutput answers null:
// the constructor logs "SoundInitialize", each load logs its own word, and the remaining calls log
// nothing.
TEST(SoundManagerWithoutOutput, LoadsFailWithTheirWordsAndEverythingElseDoesNothing) {
    // Declared before the manager, whose log callback holds a reference to it, so it outlives the
    // manager.
    std::vector<std::string> lines;
    SoundHost host;
    host.log = core::Log([&](std::string_view line) {
        if (!line.starts_with("Sound: ")) lines.emplace_back(line);
    });
    host.openOutput = [] { return std::unique_ptr<AudioOutput>(); };
    OpenALSoundManager manager(std::move(host));
    EXPECT_EQ(manager.SOUNDGETHANDLE("any.wav"), OpenALSoundManager::kNoHandle);
    manager.SOUNDLOADPRIMARY("any.mid");
    manager.SOUNDLOADMEDIA("any.ogg");
    manager.SOUNDPLAY(0);
    manager.SOUNDPLAYPRIMARY();
    manager.SOUNDSETVOLUME(-100);
    EXPECT_FALSE(manager.SOUNDPLAYMEDIA());
    EXPECT_EQ(lines, (std::vector<std::string>{"SoundInitialize", "SoundGetHandle", "SoundLoadPrimary",
                                               "SoundLoadMedia"}));
}

}  // namespace
}  // namespace kx::sound::testing
