// The player end to end: packages run by kxplayer under the test display.
#include "fake_input.h"
#include "compiler/compiler.h"
#include "package/package_writer.h"
#include "host/subsystems.h"
#include "player_fixture.h"
#include "support/display.h"
#include "support/image.h"
#include "support/tool_run.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace kx::host::testing {
namespace {

// Adds nothing to the display fixture, but gives the tests a common name and the parameterised
// fixture below a base.
class PlayerTest : public kx::testing::DisplayTest {};

// Host function results cannot be seen from outside the child, so the script compares them itself
// and logs a line for each match. The exact log then proves the values as well as the order.
TEST_F(PlayerTest, LoggingScriptRunsEndToEndWithExactLogLines) {
    ScriptBuilder s;
    uint32_t lastFrameTime = s.import("LASTFRAMETIME", true);
    uint32_t setRandSeed = s.import("SETRANDSEED", false, {false});
    uint32_t randInt = s.import("RANDINT", true, {false});
    uint32_t seconds = s.global(s.tDouble);
    uint32_t number = s.global(s.tS32);
    uint32_t flag = s.global(s.tBool);
    s.writeln("first line");
    // No frame has been presented yet, so the function still returns its starting value of 0.01.
    s.callInto(lastFrameTime, seconds);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(seconds),
                     s.real(0.01));
    s.writelnIf(flag, "frame time 0.01");
    // Seed 0 steps to 1, and 1 * 100 >> 32 is 0, so the draw below has a known result.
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

// WRITELN must stay callable with the log off: the run succeeds and no text reaches the log's
// path.
TEST_F(PlayerTest, WithoutLogTheScriptWritesNoLog) {
    ScriptBuilder s;
    s.writeln("unseen");
    PlayerProcess player(s.build(), {});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logText(), "");
}

// A faulty command line ends with status 2 and the usage on standard error, while a run that fails
// ends with 1. Asking for help is no fault, so that usage goes to standard output with status 0.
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
        // This constructor passes the arguments on as they are and adds no package option, which
        // these cases depend on.
        PlayerProcess player(c.arguments);
        EXPECT_EQ(player.wait(), c.status);
        EXPECT_NE(player.errorText().find(c.stderrText), std::string::npos) << player.errorText();
        EXPECT_NE(player.errorText().find("usage:"), std::string::npos) << player.errorText();
    }
    PlayerProcess help({"--help"});
    EXPECT_EQ(help.wait(), 0);
    EXPECT_NE(help.outputText().find("--screenshot"), std::string::npos);
}

// One script that cannot be loaded. An empty import means that no additional function is called,
// and errorText is both a part of standard error and the whole log line.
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
    // The call comes before the WRITELN, and importing the name is enough to make loading fail.
    if (*c.import != '\0') s.call(s.import(c.import, false));
    s.writeln("must not run");
    PlayerProcess player(c.withMain ? s.build() : s.buildWithoutMain(), {"LOG"});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_NE(player.errorText().find(c.errorText), std::string::npos) << player.errorText();
    // The error is the only line in the log, which shows that no instruction of the script ran.
    EXPECT_EQ(player.logLines(), std::vector<std::string>{c.errorText});
}

// The last argument names each case after its first field. GoogleTest requires such names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Scripts, PlayerLoadFailureTest,
                         ::testing::Values(LoadFailureCase{"NoMainProcedure", false, "", "no Main Proc"},
                                           LoadFailureCase{"UnknownImport", true, "NOSUCHNATIVE",
                                                           "Cannot Import NOSUCHNATIVE"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// An error at run time differs from one at load time: what was logged before it stays, and nothing
// after it runs.
TEST_F(PlayerTest, MainProcedureEndingWithAnErrorFailsAfterAnOrderlyShutdown) {
    ScriptBuilder s;
    uint32_t number = s.global(s.tS32);
    s.writeln("before");
    s.code().assign(CodeOperand::global(number), s.s32(7));
    // 7 divided by 0 raises the engine's error here, so the line "after" must never be written.
    s.code().calc(script::CalcOp::Divide, CodeOperand::global(number), s.s32(0));
    s.writeln("after");
    // --frames makes the run unattended: the error text goes to standard error, no box waits.
    PlayerProcess player(s.build(), {"LOG", "--frames", "100"});
    EXPECT_EQ(player.wait(), 1);
    std::vector<std::string> lines = player.logLines();
    // The size is asserted because both lines are indexed below.
    ASSERT_EQ(lines.size(), 2u) << player.logText();
    EXPECT_EQ(lines[0], "before");
    // The error's wording is not fixed here; the test asks only that the log and standard error
    // carry the same text.
    EXPECT_NE(player.errorText().find(lines[1]), std::string::npos) << player.errorText();
}

TEST_F(PlayerTest, RuntimeErrorOfACompiledScriptNamesItsSourceLineInTheLogAndOnStandardError) {
    // The compiler takes the host's functions from this registry. It serves compiling only, as the
    // script runs in the child with the player's own.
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
    // The place and the text match the log, but standard error puts the word Error between them.
    EXPECT_NE(player.errorText().find("boom.pas:5: Error: divide by Zero"), std::string::npos)
        << player.errorText();
}

// Two kinds of damage are tried: a file that was never a package, and a real one with altered
// bytes. Both must end with status 1 and a stated error.
TEST_F(PlayerTest, DamagedPackagesEndWithTheirProblemAndAFailure) {
    ScriptBuilder s;
    s.writeln("must not run");
    package::PackageContents contents;
    contents.script = s.build();
    std::string good = package::buildPackage(contents, 0);
    std::string damagedScript = good;
    // XOR with a value other than zero changes every byte it touches, so bytes 8 to 23 are sure to
    // differ from the good package.
    for (size_t i = 8; i < 24; ++i)
        damagedScript[i] = static_cast<char>(damagedScript[i] ^ 0x5A);
    // A folder outside the player's own is used, because the file has to exist before
    // PlayerProcess is constructed, which starts the player at once.
    std::string folder = std::string(KX_BINARY_DIR) + "/test-output/player";
    std::filesystem::create_directories(folder);
    for (auto [name, bytes] : {std::pair{"not_a_package", std::string("plain text, not a package")},
                               std::pair{"damaged_script", damagedScript}}) {
        std::string path = folder + "/" + name + ".kxp";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the player opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        PlayerProcess player({"--package", path, "--frames", "1"});
        EXPECT_EQ(player.wait(), 1) << name;
        EXPECT_NE(player.errorText().find("Error: "), std::string::npos)
            << name << ": " << player.errorText();
    }
}

// Draws two areas of different colour, so that a picture upside down, of the wrong size or from an
// unfinished frame would fail.
TEST_F(PlayerTest, ScreenshotShowsWhatTheScriptDrewInItsLastFrame) {
    ScriptBuilder s;
    uint32_t clearColor = s.import("GLCLEARCOLOR", false, {false, false, false, false});
    uint32_t clear = s.import("GLCLEAR", false, {false});
    uint32_t enable = s.import("GLENABLE", false, {false});
    uint32_t disable = s.import("GLDISABLE", false, {false});
    uint32_t scissor = s.import("GLSCISSOR", false, {false, false, false, false});
    uint32_t swap = s.import("SWAPBUFFERS", false);
    // The clear colour takes Single parameters, so these constants need that type and not the
    // Double that real() makes.
    auto single = [&](float v) { return CodeOperand::constantSingle(s.tSingle, v); };
    auto u32 = [&](std::uint32_t v) { return CodeOperand::constant(s.tU32, v); };
    constexpr std::uint32_t kColorBufferBit = 0x4000, kScissorTest = 0x0C11;
    // Orange with a green band over the top quarter, frame after frame until --frames stops it.
    auto loop = s.code().newLabel();
    s.code().bind(loop);
    s.call(clearColor, {single(1.0f), single(0.5f), single(0.0f), single(1.0f)});
    s.call(clear, {u32(kColorBufferBit)});
    s.call(enable, {u32(kScissorTest)});
    // OpenGL counts rows from the bottom: 288 to 383 of 384 are the top 96 rows, which the
    // picture, counted from the top, holds as rows 0 to 95.
    s.call(scissor, {s.s32(0), s.s32(288), s.s32(512), s.s32(96)});
    s.call(clearColor, {single(0.0f), single(1.0f), single(0.0f), single(1.0f)});
    s.call(clear, {u32(kColorBufferBit)});
    // Without this the next pass would clear only the band to orange, as the scissor test limits
    // clearing too.
    s.call(disable, {u32(kScissorTest)});
    s.call(swap);
    // The script has no end of its own; the frame limit stops it, and that counts as success.
    s.code().jump(loop);
    PlayerProcess player(s.build(), {"--frames", "3", "--screenshot", "{folder}/frame.png"});
    ASSERT_EQ(player.wait(), 0) << player.errorText();
    kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    // The script sets no window size, so these are the dimensions the player starts with.
    ASSERT_EQ(frame.width, 512);
    ASSERT_EQ(frame.height, 384);
    EXPECT_TRUE(kx::testing::pixelNear(frame, 10, 10, {0, 255, 0}));
    // Row 95 is the last one of the green band, so a band one row too short would show here.
    EXPECT_TRUE(kx::testing::pixelNear(frame, 500, 95, {0, 255, 0}));
    // A green share of 0.5 is 127.5 of 255, so the stored value depends on rounding and the
    // comparison allows a small difference.
    EXPECT_TRUE(kx::testing::pixelNear(frame, 256, 192, {255, 128, 0}));
    EXPECT_TRUE(kx::testing::pixelNear(frame, 500, 383, {255, 128, 0}));
}

// The script ends without a single SWAPBUFFERS, so there is no picture to save and the run must
// fail rather than succeed without its file.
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
    // The jump back is taken while the flag differs from the wanted value: on false when waiting
    // for true, and on true when waiting for false.
    if (until) {
        s.code().condNotGoto(again, CodeOperand::global(flag));
    } else {
        s.code().condGoto(again, CodeOperand::global(flag));
    }
}

// Follows one press of Escape through both tables. KEYPRESSED gives true once and is cleared by
// the reading, while KEYDOWN stays true until the key is released.
TEST_F(PlayerTest, KeyPressedLatchesAndKeyDownFollowsRealKeyEvents) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t keyDown = s.import("KEYDOWN", true, {false});
    uint32_t flag = s.global(s.tBool);
    uint32_t notFlag = s.global(s.tBool);
    CodeOperand escape = s.u8(27);
    s.writeln("ready");
    // The loop ends on the reading that returned true, and this reading also cleared the latch.
    // The next call is therefore expected to give false.
    waitFor(s, delay, keyPressed, escape, flag, true);
    s.writeln("pressed");
    s.callInto(keyPressed, flag, {escape});
    // writelnIf only reacts to true, so the expected false is first turned into a true by
    // comparing it with 0.
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(notFlag), CodeOperand::global(flag),
                     s.u8(0));
    s.writelnIf(notFlag, "latch cleared");
    s.callInto(keyDown, flag, {escape});
    s.writelnIf(flag, "down");
    // Waits for the opposite value: the script goes on only when the key is up again.
    waitFor(s, delay, keyDown, escape, flag, false);
    s.writeln("released");
    PlayerProcess player(s.build(), {"LOG"});
    FakeInput input;
    ASSERT_TRUE(input.ok());
    input.pointerToScreenCentre();
    // Input is sent only once the script reports that it runs.
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    input.key(XK_Escape, true);
    // The key is held until this line appears. Released sooner, KEYDOWN could already read false
    // and the line would never be logged.
    EXPECT_TRUE(player.waitForLogLine("down"));
    input.key(XK_Escape, false);
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"ready", "pressed", "latch cleared", "down", "released"}));
}

// Checks both directions of event parameters: values have to arrive in the right places, and a
// changed var parameter has to count where the event defines that, as with CanClose, but must not
// leak into the key tables.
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
        // Parameters are numbered from 1 in declaration order, so 1 is the Sender, 2 the Key and 3
        // the Shift state.
        uint32_t match = s.global(s.tBool);
        body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2),
                     CodeOperand::constant(s.tU16, std::uint16_t{0x41}));
        auto skip = body.newLabel();
        // Both tests jump to the same label, so the line is logged only if key and shift state
        // match. The press of Shift itself also raises this event and leaves here.
        body.condNotGoto(skip, CodeOperand::global(match));
        body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.u8(1));
        body.condNotGoto(skip, CodeOperand::global(match));
        s.writeln(body, "key A with shift");
        // Writes through the var parameter. The main procedure later asks for 0x42 to show that
        // this key was not marked as down.
        body.assign(CodeOperand::param(2), CodeOperand::constant(s.tU16, std::uint16_t{0x42}));
        body.bind(skip);
        s.procedure("OnFormKeyDown", {{false, s.tObject}, {true, s.tU16}, {false, s.tU8}}, body);
    }
    {
        // OnFormCloseQuery(Sender: TObject; var CanClose: Boolean): refuses the first request.
        script::CodeWriter body;
        // The counter starts at 0, so it is 1 during the first request and the second one is
        // allowed.
        body.inc(CodeOperand::global(closeQueries));
        uint32_t first = s.global(s.tBool);
        body.compare(script::CompareOp::Equal, CodeOperand::global(first), CodeOperand::global(closeQueries),
                     s.s32(1));
        auto allow = body.newLabel();
        body.condNotGoto(allow, CodeOperand::global(first));
        // Setting CanClose to false makes the player keep its window. On the second request the
        // parameter is left as it came in.
        body.assign(CodeOperand::param(2), s.u8(0));
        s.writeln(body, "close refused");
        body.bind(allow);
        s.procedure("OnFormCloseQuery", {{false, s.tObject}, {true, s.tBool}}, body);
    }
    {
        script::CodeWriter body;
        s.writeln(body, "closing");
        // Runs after a close request has been accepted, so its line must come last and just once.
        s.procedure("OnFormClose", {{false, s.tObject}, {true, s.tU8}}, body);
    }
    s.writeln("ready");
    waitFor(s, delay, keyDown, s.u8(0x41), flag, true);
    // By now the handler has changed its Key to 0x42, but the table has to follow the real key, so
    // false is expected.
    s.callInto(keyDown, flag, {s.u8(0x42)});
    // The flag is read and then overwritten by the same comparison, which inverts it without a
    // second global.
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
    // The window is found by its caption, which is the package's base name and thus the name of
    // this test.
    ASSERT_TRUE(input.requestClose(player.title()));
    // Waiting for the refusal makes the second request a separate one, sent after the first was
    // fully answered.
    EXPECT_TRUE(player.waitForLogLine("close refused"));
    ASSERT_TRUE(input.requestClose(player.title()));
    // The main procedure loops for ever, so only closing can end it. Status 0 shows that a stop of
    // this kind is not treated as a script error.
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(),
              (std::vector<std::string>{"ready", "key A with shift", "tables untouched by the handler",
                                        "close refused", "closing"}));
}

// Control characters come from the key itself and printable ones from text input, so Return and
// Escape take another path than the letter a. All three must arrive at the same event.
TEST_F(PlayerTest, TypedCharactersReachOnFormKeyPressControlCharactersIncluded) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t flag = s.global(s.tBool);
    {
        // OnFormKeyPress(Sender: TObject; var Key: Char): names the characters it expects.
        script::CodeWriter body;
        uint32_t match = s.global(s.tBool);
        // This loop runs while the script is built and leaves three comparisons in the handler,
        // each with its own line to log.
        for (auto [c, line] :
             {std::pair{'a', "char a"}, std::pair{'\r', "char 13"}, std::pair{'\x1B', "char 27"}}) {
            body.compare(script::CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2),
                         CodeOperand::constant(s.tChar, c));
            s.writelnIf(body, match, line);
        }
        s.procedure("OnFormKeyPress", {{false, s.tObject}, {true, s.tChar}}, body);
    }
    s.writeln("ready");
    // Escape ends the script as well as being the last character to test, so its line has to be
    // logged before the main procedure finishes.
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

// Follows a click and one wheel step through their events, where a single action may call more
// than one procedure. The log shows which were called and in which order.
TEST_F(PlayerTest, MouseButtonsClicksAndTheWheelReachTheirEventProcedures) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t keyPressed = s.import("KEYPRESSED", true, {false});
    uint32_t flag = s.global(s.tBool);
    uint32_t match = s.global(s.tBool);
    // The mouse position is passed as a record of two 32-bit integers, so the handlers need a
    // matching type in their declarations.
    uint32_t tPoint = s.writer().addRecordType({s.tS32, s.tS32});
    using script::CompareOp;
    {
        // OnFormMouseDown(Sender; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)
        script::CodeWriter body;
        // Button 0 is the left one.
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(2), s.u8(0));
        s.writelnIf(body, match, "left down");
        // The comparison is for equality, so no other bit of the shift state may be set along with
        // the left button.
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.u8(8));  // ssLeft
        s.writelnIf(body, match, "left in shift");
        s.procedure("OnFormMouseDown",
                    {{false, s.tObject}, {false, s.tU8}, {false, s.tU8}, {false, s.tS32}, {false, s.tS32}},
                    body);
    }
    {
        script::CodeWriter body;
        s.writeln(body, "click");
        s.procedure("OnFormClick", {{false, s.tObject}}, body);
    }
    {
        // OnFormMouseWheel(Sender; Shift; WheelDelta: Integer; MousePos: TPoint; var Handled: Boolean):
        // leaves Handled false, so OnFormMouseWheelUp follows.
        script::CodeWriter body;
        // Parameter 3 is the wheel distance, and 120 is what Windows reports for one notch away
        // from the user.
        body.compare(CompareOp::Equal, CodeOperand::global(match), CodeOperand::param(3), s.s32(120));
        s.writelnIf(body, match, "wheel 120");
        s.procedure("OnFormMouseWheel",
                    {{false, s.tObject}, {false, s.tU8}, {false, s.tS32}, {false, tPoint}, {true, s.tBool}},
                    body);
    }
    {
        script::CodeWriter body;
        s.writeln(body, "wheel up");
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
    // This is the second line the handler writes, so once it is there both checks of the press are
    // done and the button may be released.
    ASSERT_TRUE(player.waitForLogLine("left in shift"));
    input.button(1, false);
    // The click is reported after the release, not on the press.
    ASSERT_TRUE(player.waitForLogLine("click"));
    // X has no wheel event of its own: a step up is a press and release of button 4.
    input.click(4);
    ASSERT_TRUE(player.waitForLogLine("wheel up"));
    input.tap(XK_Escape);
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ready", "left down", "left in shift", "click",
                                                           "wheel 120", "wheel up"}));
}

// The tick handler only counts. The script looks at the count after a delay with the timer off and
// again after one with it on.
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
    // The timer is on from the start, so it is switched off before the first delay gives it a
    // chance to tick.
    s.call(timerDisable);
    // DELAY processes messages while it waits, which is when ticks are delivered. At 10 ms, 0.2
    // seconds would have room for about 20 of them.
    s.call(delay, {s.real(0.2)});
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(ticks),
                     s.s32(0));
    s.writelnIf(flag, "no ticks while disabled");
    s.call(timerEnable);
    s.call(delay, {s.real(0.2)});
    // More than 2 is asked for, not 20, because a late poll fires once and does not make up for
    // the intervals it passed.
    s.code().compare(script::CompareOp::Greater, CodeOperand::global(flag), CodeOperand::global(ticks),
                     s.s32(2));
    s.writelnIf(flag, "ticks while enabled");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"enabled at start", "no ticks while disabled",
                                                           "ticks while enabled"}));
}

// A change of the border gives the window a new OpenGL context in the middle of the run. Drawing
// has to go on in it, and the screenshot has to come from it.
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
    // A red frame is presented first, so that a picture still taken from the old context could be
    // told from the blue one.
    s.call(clearColor, {single(1.0f), single(0.0f), single(0.0f), single(1.0f)});
    s.call(clear, {colourBit});
    s.call(swap);
    s.call(setBorderStyle, {s.u8(1)});
    // Reading the style back shows that the change took effect, not merely that the call returned.
    s.callInto(borderStyle, style);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(style),
                     s.u8(1));
    s.writelnIf(flag, "single border");
    // The new context starts with its own state: the clear colour is set again.
    s.call(clearColor, {single(0.0f), single(0.0f), single(1.0f), single(1.0f)});
    s.call(clear, {colourBit});
    s.call(swap);
    // There is no frame limit, since the script ends by itself; the picture is of the last frame
    // it presented.
    PlayerProcess player(s.build(), {"LOG", "--screenshot", "{folder}/frame.png"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), std::vector<std::string>{"single border"});
    kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    EXPECT_TRUE(kx::testing::pixelNear(frame, 256, 192, {0, 0, 255}));
}

// The loop calls no host function, so nothing in it processes window messages. The close request
// can only be noticed by the hook the engine calls as it executes instructions.
TEST_F(PlayerTest, ClosingTheWindowStopsABusyScriptThroughTheInstructionHook) {
    ScriptBuilder s;
    uint32_t counter = s.global(s.tS32);
    s.writeln("ready");
    auto forever = s.code().newLabel();
    s.code().bind(forever);
    s.code().inc(CodeOperand::global(counter));
    s.code().jump(forever);
    PlayerProcess player(s.build(), {"LOG"});
    // The line is logged just before the loop, so the window is closed while the script is busy.
    ASSERT_TRUE(player.waitForLogLine("ready")) << player.errorText();
    FakeInput input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.requestClose(player.title()));
    // Without the hook the loop would run on, and this wait would return -1 after ten seconds.
    EXPECT_EQ(player.wait(std::chrono::seconds(10)), 0) << player.errorText();
}

// A handler with the wrong parameters must not be called, as it would read values the event never
// passed. The player reports it with the right declaration and carries on.
TEST_F(PlayerTest, AnEventProcedureThatDoesNotFitIsReportedOnceWithItsDeclaration) {
    ScriptBuilder s;
    uint32_t delay = s.import("DELAY", false, {false});
    uint32_t setInterval = s.import("TIMERSETINTERVAL", false, {false});
    {
        // The timer passes one parameter; this procedure wants two.
        script::CodeWriter body;
        s.procedure("OnTimerTick", {{false, s.tObject}, {false, s.tS32}}, body);
    }
    s.call(setInterval, {s.s32(10)});
    // At 10 ms several ticks fall due in these 50 ms, yet the report may appear only once.
    s.call(delay, {s.real(0.05)});
    s.writeln("still running");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    const std::string report =
        "OnTimerTick does not fit its event: it takes 2 parameters, the event passes 1; it must be declared "
        "procedure OnTimerTick(Sender: TObject);";
    // The script's own line follows the report, and the run still ends with 0.
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{report, "still running"}));
    EXPECT_NE(player.errorText().find("Error: " + report), std::string::npos) << player.errorText();
}

// Compiles source text to script bytes with the host's functions known to the compiler. If that
// fails, the test is marked as failed with the compiler's messages and the result is empty. EXPECT
// is used because ASSERT would need a function returning void.
std::string compiledScript(const std::string& source, const std::string& fileName) {
    script::Registry host;
    core::HandleTable handles;
    registerSubsystems(host, {core::Log(), core::AssetReader(), handles});
    const compiler::CompileResult compiled = compiler::compile(source, fileName, host);
    EXPECT_TRUE(compiled.bytes) << compiled.messages;
    return compiled.bytes ? std::string(compiled.bytes->begin(), compiled.bytes->end()) : std::string();
}

// An error in an event procedure has the place and the text an error of the main procedure has;
// the run goes on. Sender.Free frees the sender of that tick only.
TEST_F(PlayerTest, EventProcedureErrorsNameTheirOwnLineAndSendersMayBeFreed) {
    const std::string script = compiledScript(
        "var Ticks: Integer;\n"
        "procedure OnTimerTick(Sender: TObject);\n"
        "var Zero: Integer;\n"
        "begin\n"
        "  Ticks := Ticks + 1;\n"
        "  if Ticks = 1 then Sender.Free;\n"
        "  if Ticks = 2 then WriteLn(IntToStr(Ticks div Zero));\n"
        "end;\n"
        "begin\n"
        "  TimerSetInterval(10);\n"
        "  while Ticks < 3 do Delay(0.01);\n"
        "  WriteLn('three ticks');\n"
        "end.\n",
        "ticks.pas");
    PlayerProcess player(script, {"LOG"});
    // Unlike an error in the main procedure, one in an event procedure leaves the exit status at
    // 0.
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ticks.pas:7: divide by Zero", "three ticks"}));
    EXPECT_NE(player.errorText().find("ticks.pas:7: Error: divide by Zero"), std::string::npos) << player.errorText();
}

// XDG_RUNTIME_DIR of the players started while it lives: a private folder of the test's own.
class RuntimeFolder {
  public:
    // The process number in the name keeps test programs running side by side apart. Anything an
    // earlier process with the same number left there is removed first.
    RuntimeFolder() : path_(std::string(KX_BINARY_DIR) + "/test-output/runtime-" + std::to_string(::getpid())) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        // The XDG rules ask for a runtime folder that only its owner can enter.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied at once, since the pointer from getenv may become invalid when
        // setenv changes the variable below.
        if (saved != nullptr) saved_ = saved;
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    // Puts the variable back, or removes it again if it was not set before. An empty value would
    // not be the same as none.
    ~RuntimeFolder() {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

  private:
    std::string path_;
    std::optional<std::string> saved_;
};

// The run's files live in a folder of its own, which goes with them (the physics library too);
// a folder left by a run that died goes at the next start; a package that fails its checks makes
// no folder at all.
TEST_F(PlayerTest, EachRunHasItsOwnWorkFolderAndLeavesNothingBehind) {
    // Declared before the players for two reasons: they inherit the environment when they start,
    // and they are destroyed first, so none is running when the folder goes.
    RuntimeFolder runtime;
    // Sets up what a dead run would leave: a work folder with something inside, which no running
    // player owns.
    std::filesystem::create_directories(runtime.path() + "/$kxpdead.abcdef/$dead.kxp");
    std::filesystem::permissions(runtime.path() + "/$kxpdead.abcdef", std::filesystem::perms::owner_all);
    package::PackageContents contents;
    // The script logs the path of its extracted file, so the test can look for that file after the
    // run.
    contents.script = compiledScript(
        "var Path: string;\n"
        "begin\n"
        "  Path := ResourceFile('notes.txt');\n"
        "  if Pos('/$kxp', Path) > 0 then WriteLn('extracted into the work folder');\n"
        "  WriteLn(Path);\n"
        "end.\n",
        "files.pas");
    // These bytes are no loadable library. The script uses no physics, so the run has to succeed
    // all the same.
    contents.physicsLibrary = "a library of another platform";
    contents.media = {{"notes.txt", "hello"}};
    PlayerProcess player(contents, {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    const std::vector<std::string> lines = player.logLines();
    // Asserted, because the second line is used as a path below.
    ASSERT_EQ(lines.size(), 2u) << player.logText();
    EXPECT_EQ(lines[0], "extracted into the work folder");
    // The path was valid for the script, but its file has to be gone once the player has ended.
    EXPECT_FALSE(std::filesystem::exists(lines[1]));
    // An empty folder proves two things at once: this run cleaned up after itself, and the
    // leftover made above was swept away.
    EXPECT_EQ(runtime.entries(), std::vector<std::string>{});

    // The error output of a player is no package, so this run fails its checks and must not leave
    // a folder either.
    PlayerProcess damaged({"--package", player.folder() + "/stderr.txt"});
    EXPECT_EQ(damaged.wait(), 1);
    EXPECT_EQ(runtime.entries(), std::vector<std::string>{});
}

// A package called x.log would be its own log file: the player refuses to truncate it.
TEST_F(PlayerTest, TheLogNeverReplacesThePackage) {
    ScriptBuilder s;
    s.writeln("must not run");
    const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/player";
    std::filesystem::create_directories(folder);
    // Replacing the extension .log by .log gives the same path, so log and package would be one
    // file.
    const std::string path = folder + "/packaged.log";
    package::PackageContents contents;
    contents.script = s.build();
    const std::string bytes = package::buildPackage(contents, 0);
    std::ofstream(path, std::ios::binary) << bytes;
    PlayerProcess player({"--package", path, "LOG"});
    // Status 2 puts this with the faulty command lines: the run is refused before the script
    // starts.
    EXPECT_EQ(player.wait(), 2);
    EXPECT_NE(player.errorText().find("would replace the package"), std::string::npos) << player.errorText();
    std::ifstream in(path, std::ios::binary);
    // Comparing every byte shows that the file was neither emptied nor added to.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// A player whose appended package is damaged says what is wrong with it, as kx inspect does.
TEST_F(PlayerTest, ADamagedAppendedPackageSaysWhatIsWrong) {
    const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/player";
    std::filesystem::create_directories(folder);
    // Takes the built player as the front part of the file, so the result is a program that
    // carries its own package.
    std::ifstream in(std::string(KX_BINARY_DIR) + "/bin/kxplayer", std::ios::binary);
    const std::string image(std::istreambuf_iterator<char>(in), {});
    ScriptBuilder s;
    s.writeln("must not run");
    package::PackageContents contents;
    contents.script = s.build();
    // The package is told how many bytes precede it, since its offsets have to hold within the
    // combined file.
    std::string packaged = image + package::buildPackage(contents, image.size());
    // The index is 24 bytes before the end: 32 back to the start of the closing block and 8 into
    // it.
    packaged[packaged.size() - 32 + 8] ^= 0x01;  // ScriptOffset now points one byte off
    const std::string path = folder + "/damaged_player";
    std::ofstream(path, std::ios::binary) << packaged;
    // A file made by a stream is not executable, so without this execv would fail and the child
    // would end with 127.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    // No arguments are given: the player has to find the package in its own file.
    PlayerProcess player(Program{path}, {});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_NE(player.errorText().find("not a valid package: ScriptOffset"), std::string::npos) << player.errorText();
    // A damaged package must not be mistaken for none, which would show the usage and hide the
    // cause.
    EXPECT_EQ(player.errorText().find("no package appended"), std::string::npos) << player.errorText();
}

// kx play compiles, packs and plays in one step; with LOG the log ends up beside the source.
TEST_F(PlayerTest, KxPlayRunsASourceFileInThePlayer) {
    const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/player/kx_play";
    // Clears the folder first, so a log from an earlier run cannot make the test pass.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/notes.txt") << "media";
    // The script logs whether the media file has a path, so TRUE in the log shows that it was
    // packed and found.
    std::ofstream(folder + "/game.pas") << "begin\n  WriteLn(ResourceFile('notes.txt') <> '');\nend.\n";
    // The file names are relative to the folder passed as the second argument.
    const kx::testing::ToolResult play =
        kx::testing::runKx("play game.pas --media notes.txt LOG --frames 5 --timeout 20", folder);
    EXPECT_EQ(play.status, 0) << play.output;
    std::ifstream log(folder + "/game.log", std::ios::binary);
    // The stream is opened in binary mode and compared whole, so the CR LF line end is checked
    // too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "TRUE\r\n");
}

// A frame limit cannot end this script, because it never presents a frame. The time limit has to
// work from within the busy loop.
TEST_F(PlayerTest, TimeoutEndsAScriptThatNeverSwaps) {
    ScriptBuilder s;
    uint32_t counter = s.global(s.tS32);
    auto forever = s.code().newLabel();
    s.code().bind(forever);
    s.code().inc(CodeOperand::global(counter));
    s.code().jump(forever);
    PlayerProcess player(s.build(), {"--timeout", "0.3"});
    // Running out of time is a failure with status 1, unlike a window closed by the user. The ten
    // seconds here only bound the test and would give -1.
    EXPECT_EQ(player.wait(std::chrono::seconds(10)), 1);
    EXPECT_NE(player.errorText().find("the run took longer than 0.3 seconds (--timeout)"), std::string::npos)
        << player.errorText();
}

// Even when the display refuses the mode, the window takes the requested size and loses its
// border. The script checks the result, the border and the width in turn.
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
    // The expected result is false, so it is inverted in place to make writelnIf log the line.
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(flag), s.u8(0));
    s.writelnIf(flag, "mode refused");
    s.callInto(borderStyle, style);
    // Border style 0 means no border; the script never set it itself.
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(style),
                     s.u8(0));
    s.writelnIf(flag, "borderless");
    s.callInto(width, number);
    s.code().compare(script::CompareOp::Equal, CodeOperand::global(flag), CodeOperand::global(number),
                     s.s32(800));
    s.writelnIf(flag, "800 wide");
    PlayerProcess player(s.build(), {"LOG"});
    EXPECT_EQ(player.wait(), 0) << player.errorText();
    // The first line comes from the player, logged during the call, so it stands before the lines
    // the script writes about the result.
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"ChangeDisplaySettings failed -2", "mode refused",
                                                           "borderless", "800 wide"}));
}

}  // namespace
}  // namespace kx::host::testing
