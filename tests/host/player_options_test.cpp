/*
 * Checks how the command line is split into options, their values and plain words, without
 * starting a player. A good line leaves the error text empty, while a bad one puts a reason in it.
 * Plain words are kept apart because the log switch is looked up among them later.
 */
#include "host/player_options.h"

#include <gtest/gtest.h>

namespace kx::host {
namespace {

TEST(PlayerOptionsTest, ReadsEveryOptionBesideTheLogWordInAnyPosition) {
    ParsedOptions parsed =
        parsePlayerOptions({"--frames", "12", "log", "--package", "game.kxp", "--screenshot", "out.png"});
    // Stops here on an error, since the options of a rejected line say nothing.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.packagePath, "game.kxp");
    EXPECT_EQ(parsed.options.frames, 12);
    EXPECT_EQ(parsed.options.screenshotPath, "out.png");
    EXPECT_FALSE(parsed.options.help);
    // The log switch reads the plain words.
    EXPECT_EQ(parsed.options.words, std::vector<std::string>{"log"});
    // An option's value is no word, even when it reads LOG.
    EXPECT_TRUE(parsePlayerOptions({"--screenshot", "log"}).options.words.empty());
    EXPECT_EQ(parsePlayerOptions({"--package", "LOG", "Log"}).options.words, std::vector<std::string>{"Log"});
    EXPECT_TRUE(parsePlayerOptions({"--help"}).options.help);
    EXPECT_EQ(parsePlayerOptions({"--timeout", "2.5"}).options.timeout, 2.5);
    // An absent option stays unset, which differs from a count of zero.
    EXPECT_FALSE(parsePlayerOptions({}).options.frames.has_value());
    EXPECT_EQ(parsePlayerOptions({"LOGS", "other"}).error, "");  // plain words are ignored
}

TEST(PlayerOptionsTest, RejectsBadCommandLinesWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Each case breaks one rule: a value left out, a number out of range, trailing characters as
    // in 2x, or a name that is not known. For the timeout, nan and 1e99 both parse as numbers and
    // still have to be refused.
    for (const Case& c :
         {Case{{"--package"}, "--package needs a value"},
          Case{{"--frames", "0"}, "--frames needs a positive whole number"},
          Case{{"--frames", "-3"}, "--frames needs a positive whole number"},
          Case{{"--frames", "2x"}, "--frames needs a positive whole number"},
          Case{{"--screenshot"}, "--screenshot needs a value"}, Case{{"--fast"}, "unknown option \"--fast\""},
          Case{{"-v"}, "unknown option \"-v\""}, Case{{"--timeout", "0"}, "--timeout needs a positive number"},
          Case{{"--timeout", "nan"}, "--timeout needs"}, Case{{"--timeout", "1e99"}, "--timeout needs"},
          Case{{"--timeout"}, "--timeout needs a value"}}) {
        // Looks for the expected text anywhere in the message, so a case may give just its
        // beginning, as those for nan and 1e99 do.
        EXPECT_NE(parsePlayerOptions(c.arguments).error.find(c.error), std::string::npos) << c.error;
    }
}

}  // namespace
}  // namespace kx::host
