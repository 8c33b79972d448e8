#include "host/player_options.h"

#include <gtest/gtest.h>

namespace kx::host {
namespace {

TEST(PlayerOptionsTest, ReadsEveryOptionBesideTheLogWordInAnyPosition) {
    ParsedOptions parsed =
        parsePlayerOptions({"--frames", "12", "log", "--package", "game.kxp", "--screenshot", "out.png"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.packagePath, "game.kxp");
    EXPECT_EQ(parsed.options.frames, 12);
    EXPECT_EQ(parsed.options.screenshotPath, "out.png");
    EXPECT_FALSE(parsed.options.help);
    // The log switch reads the whole command line itself.
    EXPECT_EQ(parsed.options.arguments.size(), 7u);
    EXPECT_TRUE(parsePlayerOptions({"--help"}).options.help);
    EXPECT_FALSE(parsePlayerOptions({}).options.frames.has_value());
    EXPECT_EQ(parsePlayerOptions({"LOGS", "other"}).error, "");  // plain words are ignored
}

TEST(PlayerOptionsTest, RejectsBadCommandLinesWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    for (const Case& c :
         {Case{{"--package"}, "--package needs a value"},
          Case{{"--frames", "0"}, "--frames needs a positive whole number"},
          Case{{"--frames", "-3"}, "--frames needs a positive whole number"},
          Case{{"--frames", "2x"}, "--frames needs a positive whole number"},
          Case{{"--screenshot"}, "--screenshot needs a value"}, Case{{"--fast"}, "unknown option \"--fast\""},
          Case{{"-v"}, "unknown option \"-v\""}}) {
        EXPECT_NE(parsePlayerOptions(c.arguments).error.find(c.error), std::string::npos) << c.error;
    }
}

}  // namespace
}  // namespace kx::host
