/*
 * Covers the log from the command line to the file's bytes: recognising the switch word, deriving
 * the path from the package's names, and writing lines. ReadCommandLine ties these together, as it
 * looks for the switch among the arguments and returns a LogFile that is on or off. The tests that
 * write use a scratch folder and compare whole file contents, line ends included.
 */
#include "host/log_file.h"

#include <gtest/gtest.h>

#include "package/package_fixture.h"

namespace kx::host {
namespace {

using namespace kx::package::testing;

TEST(LogSwitchTest, IsTheWordLogInAnyCase) {
    for (const char* word : {"LOG", "log", "Log", "lOg"})
        EXPECT_TRUE(isLogSwitch(word)) << word;
    // The whole argument has to match: no prefix, no dashes, no surrounding space and no line end.
    for (const char* word : {"", "LO", "LOGS", " log", "-log", "--log", "l0g", "LOG\n"}) {
        EXPECT_FALSE(isLogSwitch(word)) << word;
    }
}

// A last extension is replaced by .log, and a name without one gets it added. A bare file name
// stays relative.
TEST(LogFileTest, LivesBesideThePackageUnderItsBaseName) {
    EXPECT_EQ(logFilePath(package::packageNamesOf("/opt/demo/game.bin")), "/opt/demo/game.log");
    EXPECT_EQ(logFilePath(package::packageNamesOf("/opt/demo/game")), "/opt/demo/game.log");
    EXPECT_EQ(logFilePath(package::packageNamesOf("/opt/demo/game.package")), "/opt/demo/game.log");
    EXPECT_EQ(logFilePath(package::packageNamesOf("game.bin")), "game.log");
}

TEST(LogFileTest, SwitchInAnyPositionTruncatesTheOldLog) {
    ScratchFolder folder;
    const PackageNames names = package::packageNamesOf(folder.file("game.bin"));
    const std::string logPath = folder.file("game.log");
    const std::vector<std::vector<std::string>> switchedOn = {
        {"log"}, {"--frames", "3", "Log"}, {"LOG", "other"}};
    for (const auto& arguments : switchedOn) {
        // The old content is written anew for each case, so each one has to do its own truncating.
        writeFile(logPath, "old run\n");
        const LogFile log = ReadCommandLine(arguments, names);
        EXPECT_TRUE(log.enabled());
        EXPECT_EQ(log.path(), logPath);
        EXPECT_EQ(readFile(logPath), "");
    }
}

TEST(LogFileTest, WritelnAppendsLinesOnlyWhenSwitchedOn) {
    ScratchFolder folder;
    const PackageNames names = package::packageNamesOf(folder.file("game"));
    // Words that merely contain log do not switch it on.
    const std::vector<std::string> noSwitch = {"--frames", "logfile", "LOG.txt"};
    const LogFile off = ReadCommandLine(noSwitch, names);
    EXPECT_FALSE(off.enabled());
    off.WRITELN("lost");
    // With the log off, not even an empty file may appear.
    EXPECT_FALSE(exists(folder.file("game.log")));

    const std::vector<std::string> withSwitch = {"log"};
    const LogFile on = ReadCommandLine(withSwitch, names);
    on.WRITELN("InitODE failed from /tmp/x");
    // An empty string still writes its line end, which gives the blank line in the expected text.
    on.WRITELN("");
    on.WRITELN("second");
    EXPECT_EQ(readFile(folder.file("game.log")), "InitODE failed from /tmp/x\r\n\r\nsecond\r\n");
}

// A package called game.log would be its own log, and so would one whose log name links to it:
// the player must not truncate it.
TEST(LogFileTest, ALogThatWouldBeThePackageIsRecognised) {
    ScratchFolder folder;
    writeFile(folder.file("game.log"), "package bytes");
    EXPECT_TRUE(logFileIsPackage(package::packageNamesOf(folder.file("game.log"))));
    writeFile(folder.file("demo.bin"), "package bytes");
    // Here the log name would be demo.log, which does not exist yet. The link made next turns the
    // same question into a yes.
    EXPECT_FALSE(logFileIsPackage(package::packageNamesOf(folder.file("demo.bin"))));
    ::symlink(folder.file("demo.bin").c_str(), folder.file("demo.log").c_str());
    EXPECT_TRUE(logFileIsPackage(package::packageNamesOf(folder.file("demo.bin"))));
}

TEST(LogFileTest, UnwritableLogDoesNotStopThePlayer) {
    const PackageNames names = package::packageNamesOf("/nonexistent-folder/game");
    const std::vector<std::string> withSwitch = {"LOG"};
    const LogFile log = ReadCommandLine(withSwitch, names);
    // The log counts as enabled because the switch was given, whether or not its file can be
    // opened. Writing must then do no harm to the run.
    EXPECT_TRUE(log.enabled());
    log.WRITELN("goes nowhere");
}

}  // namespace
}  // namespace kx::host
