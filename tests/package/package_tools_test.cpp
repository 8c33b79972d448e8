// kx pack and kx inspect as a user runs them: the built kx executable on real files.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdio>

#include "package/package.h"
#include "package/package_extraction.h"
#include "package/package_fixture.h"
#include "support/tool_run.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace kx::package::testing;
using kx::testing::kxPath;
using kx::testing::runKx;
using kx::testing::ToolResult;

// Runs the kx executable inside a scratch folder that already holds a compiled script and a small
// player, so the tests can name files relative to it. Tests add their own inputs and then check
// the exit status, the output text and the files left behind.
class PackageToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a build without
        // the tool reports skipped tests, not failed ones.
        if (!exists(kx_)) GTEST_SKIP() << "the kx tool is not built: " << kx_;
        writeFile(folder_.file("script.ifps"), scriptBytes("compiled"));
        writeFile(folder_.file("player"), "#!/bin/sh\nexit 0\n");
    }

    ToolResult kx(const std::string& arguments) { return runKx(arguments, folder_.path()); }

    std::string kx_ = kxPath();
    ScratchFolder folder_;
};

TEST_F(PackageToolsTest, PackedPlayerRoundTripsThroughInspectAndExtraction) {
    ::mkdir(folder_.file("media").c_str(), 0700);
    // The file lies in a subfolder on purpose. pack has to store it as "Theme.MID", since a name
    // with a separator would be refused when the package is opened.
    writeFile(folder_.file("media/Theme.MID"), "midi bytes");
    writeFile(folder_.file("Boom.wav"), std::string(100000, 'b'));
    // A scene file holds an empty scene: identity view, no assets, no root, no objects, the end.
    writeFile(folder_.file("scene.kxs"),
              kx::package::compressSection(std::string(64 + 6 * 4, '\0') + '\1' + std::string(4, '\0') + '\5'));
    writeFile(folder_.file("libode.so"), "library bytes");

    const ToolResult pack =
        kx("pack --player player --script script.ifps --scene scene.kxs --media media/Theme.MID "
           "--media Boom.wav --physics-library libode.so -o game");
    // Later steps read the packed file, so the test stops here if packing failed and shows the
    // tool's output.
    ASSERT_EQ(pack.status, 0) << pack.output;
    struct stat status {};
    ASSERT_EQ(::stat(folder_.file("game").c_str(), &status), 0);
    EXPECT_NE(status.st_mode & 0100, 0u) << "the run bit is set";
    EXPECT_TRUE(readFile(folder_.file("game")).starts_with("#!/bin/sh\nexit 0\n"));

    const ToolResult inspect = kx("inspect game");
    EXPECT_EQ(inspect.status, 0) << inspect.output;
    // ScriptLength is 12 because the script is "IFPS" followed by the 8 characters of "compiled".
    // The 100000 is the length of Boom.wav before compression.
    for (const char* expected : {"ScriptLength           12", "FileCount              2", "Theme.MID",
                                 "Boom.wav", "100000", "the package is sound"}) {
        EXPECT_THAT(inspect.output, HasSubstr(expected));
    }

    const Package package = OpenPackage(folder_.file("game"));
    EXPECT_EQ(package.readScript(), scriptBytes("compiled"));
    WorkFolder work(folder_.path());
    // The extraction folder is entered before ResourceFile is asked for media. The names passed
    // below differ in case from the stored ones, so this covers the lookup as well.
    work.EnterExtractionFolder("game");
    EXPECT_EQ(readFile(ResourceFile(package, work, "theme.mid")), "midi bytes");
    EXPECT_EQ(readFile(ResourceFile(package, work, "BOOM.WAV")), std::string(100000, 'b'));
    // The result can be dereferenced because this package was given a library. A fresh WorkFolder
    // is passed, which has not entered an extraction folder.
    EXPECT_EQ(readFile(*ExtractPhysicsLibrary(package, WorkFolder(folder_.path()))), "library bytes");
}

TEST_F(PackageToolsTest, PackageOnlyHasNoPlayerAndNoRunBit) {
    ASSERT_EQ(kx("pack --package-only --script script.ifps -o game.kxp").status, 0);
    struct stat status {};
    ASSERT_EQ(::stat(folder_.file("game.kxp").c_str(), &status), 0);
    // The mask covers owner, group and others.
    EXPECT_EQ(status.st_mode & 0111, 0u);
    const Package package = OpenPackage(folder_.file("game.kxp"));
    // With no player in front, the script is the first thing in the file and starts at 0.
    EXPECT_EQ(package.trailer().ScriptOffset, 0);
    EXPECT_EQ(package.trailer().FileCount, 0);
    EXPECT_EQ(package.trailer().SceneLength, 0);
}

TEST_F(PackageToolsTest, PascalSourceIsCompiledOnTheWay) {
    writeFile(folder_.file("hello.pas"), "program Hello;\nbegin\n  WriteLn('hello');\nend.\n");
    const ToolResult result = kx("pack --package-only --script hello.pas -o hello.kxp");
    // Whether kx has a compiler depends on its build, so both outcomes are accepted, but a refusal
    // must still end with status 1.
    if (result.output.find("has no compiler") != std::string::npos) {
        EXPECT_EQ(result.status, 1);  // a kx built without the compiler refuses source plainly
        return;
    }
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(OpenPackage(folder_.file("hello.kxp")).readScript().starts_with("IFPS"));

    writeFile(folder_.file("broken.pas"), "program Broken;\nbegin\n  x := ;\nend.\n");
    const ToolResult broken = kx("pack --package-only --script broken.pas -o broken.kxp");
    EXPECT_EQ(broken.status, 2);  // as kx compile ends for the same error
    EXPECT_THAT(broken.output, HasSubstr("broken.pas:3:8: error:"));
    EXPECT_FALSE(exists(folder_.file("broken.kxp")));
}

TEST_F(PackageToolsTest, PackRefusesWhatThePlayerCouldNotUse) {
    writeFile(folder_.file("back\\slash.wav"), "x");
    writeFile(folder_.file("a..b.wav"), "x");
    // These two names are different files on a file system that minds letter case, but one and the
    // same to a package lookup, so pack has to refuse the pair.
    writeFile(folder_.file("boom.wav"), "x");
    writeFile(folder_.file("BOOM.WAV"), "y");
    struct Case {
        const char* arguments;
        const char* message;
    };
    // Each row is added to a command that is complete without it, so the failure comes from the
    // row. The single quotes keep the shell from removing the backslash.
    const Case cases[] = {
        {"--media 'back\\slash.wav'", "separator"},
        {"--media a..b.wav", "not a plain file name"},
        {"--media boom.wav --media BOOM.WAV", "given twice"},
        {"--media missing.wav", "missing.wav: cannot read the media file"},
        {"--scene missing.kxs", "missing.kxs: cannot read the scene"},
    };
    for (const Case& c : cases) {
        const ToolResult result =
            kx(std::string("pack --player player --script script.ifps -o out ") + c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_THAT(result.output, HasSubstr(c.message)) << c.arguments;
        // A refused pack must leave no output file that could be taken for a finished one.
        EXPECT_FALSE(exists(folder_.file("out"))) << c.arguments;
    }
    // Status 2 stands for a wrong command line, while the refused inputs above end with 1.
    EXPECT_EQ(kx("pack --script script.ifps").status, 2);
    EXPECT_EQ(kx("pack --script script.ifps -o out --bogus").status, 2);
}

TEST_F(PackageToolsTest, InspectNamesTheFirstProblem) {
    ASSERT_EQ(kx("pack --player player --script script.ifps --media player -o game").status, 0);
    std::string bytes = readFile(folder_.file("game"));
    PackageTrailer trailer = trailerOf(bytes);
    // The script holds 12 bytes and the trailer now states 13, so the package can be told wrong
    // only by decompressing the section.
    trailer.ScriptLength += 1;
    writeFile(folder_.file("bad"), withTrailer(bytes, trailer));
    const ToolResult bad = kx("inspect bad");
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.output, HasSubstr("script section at offset"));
    EXPECT_THAT(bad.output, Not(HasSubstr("sound")));

    // The player alone is 17 bytes long, too short to contain a 32-byte trailer.
    const ToolResult plain = kx("inspect player");
    EXPECT_EQ(plain.status, 1);
    EXPECT_THAT(plain.output, HasSubstr("kx inspect: "));
    EXPECT_EQ(kx("inspect").status, 2);
}

}  // namespace
}  // namespace kx::package
