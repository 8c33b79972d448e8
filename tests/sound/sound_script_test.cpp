// A Pascal script plays sound through the registered operations in the real player, which has
// no sound device here and so runs on its silent output.
#include "compiler/compiler.h"
#include "host/player_fixture.h"
#include "host/subsystems.h"
#include "sound_fixture.h"
#include "support/display.h"

#include <sndfile.h>

namespace kx::sound::testing {
namespace {

// The base class fails the test in SetUp when no display can be had, so the body starts the player
// only once one has been found.
class SoundScriptTest : public kx::testing::DisplayTest {};

TEST_F(SoundScriptTest, AScriptPlaysStopsAndFreesSoundsAndTheTrackAndEndsCleanly) {
    const std::string folder = kx::testing::freshTestFolder("sound");
    // The tone is kept short so that it can run out during the script's Delay(0.4), which the
    // expected line "ended" depends on.
    writeTone(folder + "/Short.wav", {.seconds = 0.1});
    // The file on disk is Short.wav, so "handle 0" is logged only if the lookup accepts a
    // backslash and ignores letter case.
    const std::string wave = folder + "\\SHORT.wav";  // as a script may write it
    const std::string track =
        writeTone(folder + "/track.ogg", {.channels = 2, .format = SF_FORMAT_OGG | SF_FORMAT_VORBIS});
    // The raw string is split to splice in the two paths. They land inside Pascal quotes, where a
    // backslash is an ordinary character but an apostrophe would end the literal.
    const std::string source = R"(
var
  H: Integer;
  P: TVec3f;
begin
  H := SoundGetHandle(')" + wave +
                               R"(');
  WriteLn('handle ' + IntToStr(H));
  P.X := 2; P.Y := 0; P.Z := -1;
  SoundSetPos(H, P);
  SoundSetVolume(-300);
  SoundPlay(H);
  if SoundIsPlaying(H) then WriteLn('playing');
  Delay(0.4);
  if not SoundIsPlaying(H) then WriteLn('ended');
  SoundPlay(H);
  SoundStop(H);
  if not SoundIsPlaying(H) then WriteLn('stopped');
  WriteLn('missing ' + IntToStr(SoundGetHandle('nowhere.wav')));
  SoundLoadMedia(')" + track + R"(');
  if SoundPlayMedia then WriteLn('media playing');
  SoundSetMediaBalance(-600);
  SoundFree(H);
  SoundReset;
  if not SoundIsPlayingMedia then WriteLn('media stopped');
end.
)";
    script::Registry host;
    core::HandleTable handles;
    // This registry serves the compiler alone; the compiled bytes run in a separate player
    // process.
    host::registerSubsystems(host, {core::Log(), core::AssetReader(), handles});
    const compiler::CompileResult compiled = compiler::compile(source, "sound.pas", host);
    ASSERT_TRUE(compiled.bytes) << compiled.messages;
    host::testing::PlayerProcess player(std::string(compiled.bytes->begin(), compiled.bytes->end()),
                                        {"LOG", "--frames", "1"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    // The list must match in full and in order. The missing file yields two log lines before
    // "missing -1", because SoundGetHandle runs while WriteLn's argument is still being built.
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"handle 0", "playing", "ended", "stopped", "SoundGetHandle",
                                        "Sound: cannot load [nowhere.wav]: cannot find 'nowhere.wav'",
                                        "missing -1", "media playing", "media stopped"}))
        << player.errorText();
}

}  // namespace
}  // namespace kx::sound::testing
