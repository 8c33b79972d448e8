// The player end to end: packages run by kxplayer under the test display.
#include "player_fixture.h"
#include "support/display.h"

#include <gtest/gtest.h>

namespace kx::host::testing {
namespace {

class PlayerTest : public kx::testing::DisplayTest {};

TEST_F(PlayerTest, LoggingScriptRunsEndToEndWithExactLogLines) {
    ScriptBuilder s;
    uint32_t lastFrameTime = s.import("LASTFRAMETIME", true);
    uint32_t setRandSeed = s.import("SETRANDSEED", false, {false});
    uint32_t randInt = s.import("RANDINT", true, {false});
    uint32_t seconds = s.global(s.tDouble);
    uint32_t number = s.global(s.tS32);
    uint32_t flag = s.global(s.tBool);
    s.writeln("first line");
    s.callInto(lastFrameTime, seconds);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(seconds),
                     s.real(0.01));
    s.writelnIf(flag, "frame time 0.01");
    s.call(setRandSeed, {s.s32(0)});
    s.callInto(randInt, number, {s.s32(100)});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(number),
                     s.s32(0));
    s.writelnIf(flag, "randint 0");
    s.writeln("last line");
    PlayerProcess player(s.build(), {"log"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"first line", "frame time 0.01", "randint 0", "last line"}));
}

TEST_F(PlayerTest, WithoutLogTheScriptWritesNoLog) {
    ScriptBuilder s;
    s.writeln("unseen");
    PlayerProcess player(s.build(), {});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logText(), "");
}

}  // namespace
}  // namespace kx::host::testing
