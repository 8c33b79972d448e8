// The player end to end: packages run by kxplayer under the test display.
#include "fake_input.h"
#include "compiler/compiler.h"
#include "package/package_writer.h"
#include "host/subsystems.h"
#include "player_fixture.h"
#include "support/display.h"
#include "support/image.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST_F(PlayerTest, CommandLineWithoutAPackageOrWithBadOptionsShowsTheUsage) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* stderrText;
    };
    // This kxplayer carries no package of its own.
    for (const Case& c : {Case{{}, 2, "no package appended"}, Case{{"LOG"}, 2, "no package appended"},
                          Case{{"--frames", "x"}, 2, "--frames needs a positive whole number"},
                          Case{{"--bogus"}, 2, "unknown option"}}) {
        PlayerProcess player(c.arguments);
        EXPECT_EQ(player.wait(), c.status);
        EXPECT_NE(player.errorText().find(c.stderrText), std::string::npos) << player.errorText();
        EXPECT_NE(player.errorText().find("usage:"), std::string::npos) << player.errorText();
    }
    PlayerProcess help({"--help"});
    EXPECT_EQ(help.wait(), 0);
    EXPECT_NE(help.outputText().find("--screenshot"), std::string::npos);
}

struct LoadFailureCase {
    const char* name;
    bool withMain;
    const char* import;
    const char* errorText;
};

class PlayerLoadFailureTest : public PlayerTest, public ::testing::WithParamInterface<LoadFailureCase> {};

// Failures end with a failure status and the engine's text on standard error (and in the log).
TEST_P(PlayerLoadFailureTest, ReportsTheEngineErrorAndFails) {
    const LoadFailureCase& c = GetParam();
    ScriptBuilder s;
    if (*c.import != '\0') s.call(s.import(c.import, false));
    s.writeln("must not run");
    PlayerProcess player(c.withMain ? s.build() : s.buildWithoutMain(), {"LOG"});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_NE(player.errorText().find(c.errorText), std::string::npos) << player.errorText();
    EXPECT_EQ(player.logLines(), std::vector<std::string>{c.errorText});
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlayerLoadFailureTest,
                         ::testing::Values(LoadFailureCase{"NoMainProcedure", false, "", "no Main Proc"},
                                           LoadFailureCase{"UnknownImport", true, "NOSUCHNATIVE",
                                                           "Cannot Import NOSUCHNATIVE"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PlayerTest, MainProcedureEndingWithAnErrorFailsAfterAnOrderlyShutdown) {
    ScriptBuilder s;
    uint32_t number = s.global(s.tS32);
    s.writeln("before");
    s.code().assign(CodeOperand::global(number), s.s32(7));
    s.code().calc(script::CalcOp::Divide, CodeOperand::global(number), s.s32(0));
    s.writeln("after");
    // --frames makes the run unattended: the error text goes to standard error, no box waits.
    PlayerProcess player(s.build(), {"LOG", "--frames", "100"});
    EXPECT_EQ(player.wait(), 1);
    std::vector<std::string> lines = player.logLines();
    ASSERT_EQ(lines.size(), 2u) << player.logText();
    EXPECT_EQ(lines[0], "before");
    EXPECT_NE(player.errorText().find(lines[1]), std::string::npos) << player.errorText();
}

TEST_F(PlayerTest, RuntimeErrorOfACompiledScriptNamesItsSourceLineInTheLogAndOnStandardError) {
    script::Registry host;
    core::HandleTable handles;
    registerSubsystems(host, {core::Log(), core::AssetReader(), handles});
    const compiler::CompileResult compiled = compiler::compile(
        "procedure Boom(A: Integer);\nvar Z: Integer;\nbegin\n  Z := 0;\n  WriteLn(IntToStr(A div Z));\nend;\n"
        "begin\n  WriteLn('before');\n  Boom(3);\nend.\n",
        "boom.pas", host);
    ASSERT_TRUE(compiled.bytes) << compiled.messages;
    PlayerProcess player(std::string(compiled.bytes->begin(), compiled.bytes->end()), {"LOG", "--frames", "100"});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"before", "boom.pas:5: divide by Zero"}));
    EXPECT_NE(player.errorText().find("boom.pas:5: Error: divide by Zero"), std::string::npos)
        << player.errorText();
}

TEST_F(PlayerTest, DamagedPackagesEndWithTheirProblemAndAFailure) {
    ScriptBuilder s;
    s.writeln("must not run");
    package::PackageContents contents;
    contents.script = s.build();
    std::string good = package::buildPackage(contents, 0);
    std::string damagedScript = good;
    for (size_t i = 8; i < 24; ++i)
        damagedScript[i] = static_cast<char>(damagedScript[i] ^ 0x5A);
    std::string folder = std::string(KX_BINARY_DIR) + "/test-output/player";
    std::filesystem::create_directories(folder);
    for (auto [name, bytes] : {std::pair{"not_a_package", std::string("plain text, not a package")},
                               std::pair{"damaged_script", damagedScript}}) {
        std::string path = folder + "/" + name + ".kxp";
        std::ofstream(path, std::ios::binary) << bytes;
        PlayerProcess player({"--package", path, "--frames", "1"});
        EXPECT_EQ(player.wait(), 1) << name;
        EXPECT_NE(player.errorText().find("Error: "), std::string::npos)
            << name << ": " << player.errorText();
    }
}

TEST_F(PlayerTest, ScreenshotShowsWhatTheScriptDrewInItsLastFrame) {
    ScriptBuilder s;
    uint32_t clearColor = s.import("GLCLEARCOLOR", false, {false, false, false, false});
    uint32_t clear = s.import("GLCLEAR", false, {false});
    uint32_t enable = s.import("GLENABLE", false, {false});
    uint32_t disable = s.import("GLDISABLE", false, {false});
    uint32_t scissor = s.import("GLSCISSOR", false, {false, false, false, false});
    uint32_t swap = s.import("SWAPBUFFERS", false);
    auto single = [&](float v) { return CodeOperand::constantSingle(s.tSingle, v); };
    auto u32 = [&](std::uint32_t v) { return CodeOperand::constant(s.tU32, v); };
    constexpr std::uint32_t kColorBufferBit = 0x4000, kScissorTest = 0x0C11;
    // Orange with a green band over the top quarter, frame after frame until --frames stops it.
    auto loop = s.code().newLabel();
    s.code().bind(loop);
    s.call(clearColor, {single(1.0f), single(0.5f), single(0.0f), single(1.0f)});
    s.call(clear, {u32(kColorBufferBit)});
    s.call(enable, {u32(kScissorTest)});
    s.call(scissor, {s.s32(0), s.s32(288), s.s32(512), s.s32(96)});
    s.call(clearColor, {single(0.0f), single(1.0f), single(0.0f), single(1.0f)});
    s.call(clear, {u32(kColorBufferBit)});
    s.call(disable, {u32(kScissorTest)});
    s.call(swap);
    s.code().jump(loop);
    PlayerProcess player(s.build(), {"--frames", "3", "--screenshot", "{folder}/frame.png"});
    ASSERT_EQ(player.wait(), 0) << player.errorText();
    kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    ASSERT_EQ(frame.width, 512);
    ASSERT_EQ(frame.height, 384);
    EXPECT_TRUE(kx::testing::pixelNear(frame, 10, 10, {0, 255, 0}));
    EXPECT_TRUE(kx::testing::pixelNear(frame, 500, 95, {0, 255, 0}));
    EXPECT_TRUE(kx::testing::pixelNear(frame, 256, 192, {255, 128, 0}));
    EXPECT_TRUE(kx::testing::pixelNear(frame, 500, 383, {255, 128, 0}));
}

TEST_F(PlayerTest, ScreenshotWithoutAnyFrameFails) {
    ScriptBuilder s;
    PlayerProcess player(s.build(), {"--screenshot", "{folder}/frame.png"});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_NE(player.errorText().find("no frame was presented"), std::string::npos) << player.errorText();
}

// A loop in the main procedure: DELAY(0.005) (which processes messages) until `proc` gives
// `until` into the Boolean global `flag`.
void waitFor(ScriptBuilder& s, uint32_t delay, uint32_t proc, const CodeOperand& key, uint32_t flag,
             bool until) {
    auto again = s.code().newLabel();
    s.code().bind(again);
    s.call(delay, {s.real(0.005)});
    s.callInto(proc, flag, {key});
    if (until) {
        s.code().condNotGoto(again, CodeOperand::global(flag));
    } else {
        s.code().condGoto(again, CodeOperand::global(flag));
    }
}

TEST_F(PlayerTest, KeyPressedLatchesAndKeyDownFollowsRealKeyEvents) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t keyDown = s.import("KEYDOWN", true, {false});
    uint32_t flag = s.global(s.tBool);
    uint32_t notFlag = s.global(s.tBool);
    CodeOperand escape = s.u8(27);
    s.writeln("ready");
    waitFor(s, delay, keyPressed, escape, flag, true);
    s.writeln("pressed");
    s.callInto(keyPressed, flag, {escape});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(notFlag), CodeOperand::global(flag),
                     s.u8(0));
    s.writelnIf(notFlag, "latch cleared");
    s.callInto(keyDown, flag, {escape});
    s.writelnIf(flag, "down");
    waitFor(s, delay, keyDown, escape, flag, false);
    s.writeln("released");
    PlayerProcess player(s.build(), {"LOG"});
    FakeInput input;
    ASSERT_TRUE(input.ok());
    input.pointerToScreenCentre();
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    input.key(XK_Escape, true);
    EXPECT_TRUE(player.waitForLogLine("down"));
    input.key(XK_Escape, false);
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"ready", "pressed", "latch cleared", "down", "released"}));
}

TEST_F(PlayerTest, EventProceduresGetTheirParametersAndVarResultsCount) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyDown = s.import("KEYDOWN", true, {false});
    uint32_t flag = s.global(s.tBool);
    uint32_t closeQueries = s.global(s.tS32);
    {
        // OnFormKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState): reports key A with
        // Shift held, then changes Key, which must not reach the key tables.
        script::CodeWriter body;
        uint32_t match = s.global(s.tBool);
        body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2),
                     CodeOperand::constant(s.tU16, std::uint16_t{0x41}));
        auto skip = body.newLabel();
        body.condNotGoto(skip, CodeOperand::global(match));
        body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.u8(1));
        body.condNotGoto(skip, CodeOperand::global(match));
        body.push(s.text("key A with shift"));
        body.call(0);  // WRITELN is the first import
        body.pop();
        body.assign(CodeOperand::param(2), CodeOperand::constant(s.tU16, std::uint16_t{0x42}));
        body.bind(skip);
        s.procedure("OnFormKeyDown", {{false, s.tObject}, {true, s.tU16}, {false, s.tU8}}, body);
    }
    {
        // OnFormCloseQuery(Sender: TObject; var CanClose: Boolean): refuses the first request.
        script::CodeWriter body;
        body.inc(CodeOperand::global(closeQueries));
        uint32_t first = s.global(s.tBool);
        body.compare(script::CompareOp::Equal, CodeOperand::global(first), CodeOperand::global(closeQueries),
                     s.s32(1));
        auto allow = body.newLabel();
        body.condNotGoto(allow, CodeOperand::global(first));
        body.assign(CodeOperand::param(2), s.u8(0));
        body.push(s.text("close refused"));
        body.call(0);
        body.pop();
        body.bind(allow);
        s.procedure("OnFormCloseQuery", {{false, s.tObject}, {true, s.tBool}}, body);
    }
    {
        script::CodeWriter body;
        body.push(s.text("closing"));
        body.call(0);
        body.pop();
        s.procedure("OnFormClose", {{false, s.tObject}, {true, s.tU8}}, body);
    }
    s.writeln("ready");
    waitFor(s, delay, keyDown, s.u8(0x41), flag, true);
    s.callInto(keyDown, flag, {s.u8(0x42)});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(flag), s.u8(0));
    s.writelnIf(flag, "tables untouched by the handler");
    // Runs until the window is closed: the engine is stopped, and the player shuts down.
    auto forever = s.code().newLabel();
    s.code().bind(forever);
    s.call(delay, {s.real(0.005)});
    s.code().jump(forever);

    PlayerProcess player(s.build(), {"LOG"});
    FakeInput input;
    ASSERT_TRUE(input.ok());
    input.pointerToScreenCentre();
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    input.key(XK_Shift_L, true);
    input.key(XK_a, true);
    EXPECT_TRUE(player.waitForLogLine("tables untouched by the handler"));
    input.key(XK_a, false);
    input.key(XK_Shift_L, false);
    ASSERT_TRUE(input.requestClose(player.title()));
    EXPECT_TRUE(player.waitForLogLine("close refused"));
    ASSERT_TRUE(input.requestClose(player.title()));
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"ready", "key A with shift", "tables untouched by the handler",
                                        "close refused", "closing"}));
}

TEST_F(PlayerTest, TypedCharactersReachOnFormKeyPressControlCharactersIncluded) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t flag = s.global(s.tBool);
    {
        // OnFormKeyPress(Sender: TObject; var Key: Char): names the characters it expects.
        script::CodeWriter body;
        uint32_t match = s.global(s.tBool);
        for (auto [c, line] :
             {std::pair{'a', "char a"}, std::pair{'\r', "char 13"}, std::pair{'\x1B', "char 27"}}) {
            body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2),
                         CodeOperand::constant(s.tChar, c));
            auto skip = body.newLabel();
            body.condNotGoto(skip, CodeOperand::global(match));
            body.push(s.text(line));
            body.call(0);
            body.pop();
            body.bind(skip);
        }
        s.procedure("OnFormKeyPress", {{false, s.tObject}, {true, s.tChar}}, body);
    }
    s.writeln("ready");
    waitFor(s, delay, keyPressed, s.u8(0x1B), flag, true);
    PlayerProcess player(s.build(), {"LOG"});
    FakeInput input;
    ASSERT_TRUE(input.ok());
    input.pointerToScreenCentre();
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    // One key after the other, as a user types.
    input.tap(XK_a);
    ASSERT_TRUE(player.waitForLogLine("char a"));
    input.tap(XK_Return);
    ASSERT_TRUE(player.waitForLogLine("char 13"));
    input.tap(XK_Escape);
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ready", "char a", "char 13", "char 27"}));
}

// Logs `line` from an event procedure when the Boolean global `flag` is true.
void writelnIf(script::CodeWriter& body, ScriptBuilder& s, uint32_t flag, const std::string& line) {
    auto skip = body.newLabel();
    body.condNotGoto(skip, CodeOperand::global(flag));
    body.push(s.text(line));
    body.call(0);  // WRITELN is the first import
    body.pop();
    body.bind(skip);
}

TEST_F(PlayerTest, MouseButtonsClicksAndTheWheelReachTheirEventProcedures) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t flag = s.global(s.tBool);
    uint32_t match = s.global(s.tBool);
    uint32_t tPoint = s.writer().addRecordType({s.tS32, s.tS32});
    using script::CompareOp;
    {
        // OnFormMouseDown(Sender; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
        script::CodeWriter body;
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2), s.u8(0));
        writelnIf(body, s, match, "left down");
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.u8(8));  // ssLeft
        writelnIf(body, s, match, "left in shift");
        s.procedure("OnFormMouseDown",
                    {{false, s.tObject}, {false, s.tU8}, {false, s.tU8}, {false, s.tS32}, {false, s.tS32}},
                    body);
    }
    {
        script::CodeWriter body;
        body.push(s.text("click"));
        body.call(0);
        body.pop();
        s.procedure("OnFormClick", {{false, s.tObject}}, body);
    }
    {
        // OnFormMouseWheel(Sender; Shift; WheelDelta: Integer; MousePos: TPoint; var Handled: Boolean):
        // leaves Handled false, so OnFormMouseWheelUp follows.
        script::CodeWriter body;
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.s32(120));
        writelnIf(body, s, match, "wheel 120");
        s.procedure("OnFormMouseWheel",
                    {{false, s.tObject}, {false, s.tU8}, {false, s.tS32}, {false, tPoint}, {true, s.tBool}},
                    body);
    }
    {
        script::CodeWriter body;
        body.push(s.text("wheel up"));
        body.call(0);
        body.pop();
        s.procedure("OnFormMouseWheelUp",
                    {{false, s.tObject}, {false, s.tU8}, {false, tPoint}, {true, s.tBool}}, body);
    }
    s.writeln("ready");
    waitFor(s, delay, keyPressed, s.u8(0x1B), flag, true);
    PlayerProcess player(s.build(), {"LOG"});
    FakeInput input;
    ASSERT_TRUE(input.ok());
    input.pointerToScreenCentre();
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    input.button(1, true);
    ASSERT_TRUE(player.waitForLogLine("left in shift"));
    input.button(1, false);
    ASSERT_TRUE(player.waitForLogLine("click"));
    input.click(4);
    ASSERT_TRUE(player.waitForLogLine("wheel up"));
    input.tap(XK_Escape);
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ready", "left down", "left in shift", "click",
                                                           "wheel 120", "wheel up"}));
}

TEST_F(PlayerTest, TimerFiresOnlyWhileEnabled) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t timerEnable = s.import("TIMERENABLE", false);
    uint32_t timerDisable = s.import("TIMERDISABLE", false);
    uint32_t timerIsEnabled = s.import("TIMERISENABLED", true);
    uint32_t setInterval = s.import("TIMERSETINTERVAL", false, {false});
    uint32_t ticks = s.global(s.tS32);
    uint32_t flag = s.global(s.tBool);
    {
        script::CodeWriter body;
        body.inc(CodeOperand::global(ticks));
        s.procedure("OnTimerTick", {{false, s.tObject}}, body);
    }
    s.callInto(timerIsEnabled, flag);
    s.writelnIf(flag, "enabled at start");
    s.call(setInterval, {s.s32(10)});
    s.call(timerDisable);
    s.call(delay, {s.real(0.2)});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(ticks),
                     s.s32(0));
    s.writelnIf(flag, "no ticks while disabled");
    s.call(timerEnable);
    s.call(delay, {s.real(0.2)});
    s.code().compare(script::CompareOp::Greater, CodeOperand::global(flag), CodeOperand::global(ticks),
                     s.s32(2));
    s.writelnIf(flag, "ticks while enabled");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"enabled at start", "no ticks while disabled",
                                                           "ticks while enabled"}));
}

TEST_F(PlayerTest, BorderStyleChangeRecreatesTheContextAndDrawingContinues) {
    ScriptBuilder s;
    uint32_t clearColor = s.import("GLCLEARCOLOR", false, {false, false, false, false});
    uint32_t clear = s.import("GLCLEAR", false, {false});
    uint32_t swap = s.import("SWAPBUFFERS", false);
    uint32_t setBorderStyle = s.import("FORMSETBORDERSTYLE", false, {false});
    uint32_t borderStyle = s.import("FORMBORDERSTYLE", true);
    uint32_t style = s.global(s.tU8);
    uint32_t flag = s.global(s.tBool);
    auto single = [&](float v) { return CodeOperand::constantSingle(s.tSingle, v); };
    CodeOperand colourBit = CodeOperand::constant(s.tU32, std::uint32_t{0x4000});
    s.call(clearColor, {single(1.0f), single(0.0f), single(0.0f), single(1.0f)});
    s.call(clear, {colourBit});
    s.call(swap);
    s.call(setBorderStyle, {s.u8(1)});
    s.callInto(borderStyle, style);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(style),
                     s.u8(1));
    s.writelnIf(flag, "single border");
    // The new context starts with its own state: the clear colour is set again.
    s.call(clearColor, {single(0.0f), single(0.0f), single(1.0f), single(1.0f)});
    s.call(clear, {colourBit});
    s.call(swap);
    PlayerProcess player(s.build(), {"LOG", "--screenshot", "{folder}/frame.png"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), std::vector<std::string>{"single border"});
    kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    EXPECT_TRUE(kx::testing::pixelNear(frame, 256, 192, {0, 0, 255}));
}

TEST_F(PlayerTest, ClosingTheWindowStopsABusyScriptThroughTheInstructionHook) {
    ScriptBuilder s;
    uint32_t counter = s.global(s.tS32);
    s.writeln("ready");
    auto forever = s.code().newLabel();
    s.code().bind(forever);
    s.code().inc(CodeOperand::global(counter));
    s.code().jump(forever);
    PlayerProcess player(s.build(), {"LOG"});
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    FakeInput input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.requestClose(player.title()));
    EXPECT_EQ(player.wait(std::chrono::seconds(10)), 0) << player.errorText();
}

TEST_F(PlayerTest, ExceptionsInEventProceduresGoToTheLogAndTheRunGoesOn) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t setInterval = s.import("TIMERSETINTERVAL", false, {false});
    {
        // The timer passes one parameter; this procedure wants two.
        script::CodeWriter body;
        s.procedure("OnTimerTick", {{false, s.tObject}, {false, s.tS32}}, body);
    }
    s.call(setInterval, {s.s32(10)});
    s.call(delay, {s.real(0.05)});
    s.writeln("still running");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    std::vector<std::string> lines = player.logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "The event procedure does not fit the event");
    EXPECT_EQ(lines.back(), "still running");
}

TEST_F(PlayerTest, DisplayModeChangeMakesTheWindowBorderlessAndIsUndoneAtTheEnd) {
    ScriptBuilder s;
    uint32_t change = s.import("CHANGEDISPLAYSETTINGS", true, {false, false, false, false});
    uint32_t borderStyle = s.import("FORMBORDERSTYLE", true);
    uint32_t width = s.import("FORMWIDTH", true);
    uint32_t flag = s.global(s.tBool);
    uint32_t number = s.global(s.tS32);
    uint32_t style = s.global(s.tU8);
    // The test display has a single mode, so asking for another one fails.
    s.callInto(change, flag, {s.s32(800), s.s32(600), s.s32(0), s.s32(0)});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(flag), s.u8(0));
    s.writelnIf(flag, "mode refused");
    s.callInto(borderStyle, style);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(style),
                     s.u8(0));
    s.writelnIf(flag, "borderless");
    s.callInto(width, number);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(number),
                     s.s32(800));
    s.writelnIf(flag, "800 wide");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ChangeDisplaySettings failed -2", "mode refused",
                                                           "borderless", "800 wide"}));
}

}  // namespace
}  // namespace kx::host::testing
