#include "package/work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdlib>

#include "package/package_fixture.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using namespace kx::package::testing;

TEST(PackageNamesTest, BaseNameDropsTheExtensionWhateverItsLength) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.exe", "game"}, {"game.bin", "game"},       {"game", "game"},       {"game.data", "game"},
        {"game.x", "game"},   {"my.game.pak", "my.game"}, {".hidden", ".hidden"}, {"", ""},
    };
    for (const auto& [fileName, baseName] : cases)
        EXPECT_EQ(baseNameOf(fileName), baseName) << fileName;
}

TEST(PackageNamesTest, SplitsFolderAndFileName) {
    const PackageNames names = packageNamesOf("/opt/demo/Space Game.kx");
    EXPECT_EQ(names.folder, "/opt/demo/");
    EXPECT_EQ(names.fileName, "Space Game.kx");
    EXPECT_EQ(names.baseName, "Space Game");
    const PackageNames bare = packageNamesOf("game");
    EXPECT_EQ(bare.folder, "");
    EXPECT_EQ(bare.fileName, "game");
}

class WorkFolderTest : public ::testing::Test {
  protected:
    std::string workPath() const { return root_.path() + "$kxpgame"; }

    std::string refusal() {
        try {
            PrepareWorkFolder("game", root_.path());
            return "";
        } catch (const WorkFolderError& error) {
            return error.what();
        }
    }

    ScratchFolder root_;
};

TEST_F(WorkFolderTest, CreatesAPrivateFolder) {
    const WorkFolder folder = PrepareWorkFolder("game", root_.path());
    EXPECT_EQ(folder.path(), workPath() + "/");
    struct stat status {};
    ASSERT_EQ(::lstat(workPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(WorkFolderTest, EmptiesAnExistingFolderButKeepsSubfolders) {
    PrepareWorkFolder("game", root_.path());
    writeFile(workPath() + "/ode_single.dll", "old library");
    writeFile(workPath() + "/.hidden", "x");
    ::mkdir((workPath() + "/$game.bin").c_str(), 0700);
    writeFile(workPath() + "/$game.bin/Music.ogg", "left by a crash");
    const std::string outside = root_.file("keep me");
    writeFile(outside, "x");
    ::symlink(outside.c_str(), (workPath() + "/link").c_str());

    PrepareWorkFolder("game", root_.path());
    EXPECT_FALSE(exists(workPath() + "/ode_single.dll"));
    EXPECT_FALSE(exists(workPath() + "/.hidden"));
    EXPECT_FALSE(exists(workPath() + "/link"));
    EXPECT_TRUE(exists(outside));  // a link is removed, never followed
    EXPECT_TRUE(exists(workPath() + "/$game.bin/Music.ogg"));
}

TEST_F(WorkFolderTest, RefusesFoldersOthersCouldReach) {
    const std::string elsewhere = root_.file("elsewhere");
    ::mkdir(elsewhere.c_str(), 0700);
    writeFile(elsewhere + "/precious", "x");
    ASSERT_EQ(::symlink(elsewhere.c_str(), workPath().c_str()), 0);
    EXPECT_THAT(refusal(), HasSubstr("symbolic link"));
    EXPECT_TRUE(exists(elsewhere + "/precious"));
    ::unlink(workPath().c_str());

    ::mkdir(workPath().c_str(), 0700);
    ::chmod(workPath().c_str(), 0755);
    EXPECT_THAT(refusal(), HasSubstr("its mode is 0755"));
    ::chmod(workPath().c_str(), 0770);
    EXPECT_THAT(refusal(), HasSubstr("0700 needed"));
    ::rmdir(workPath().c_str());

    writeFile(workPath(), "a file");
    EXPECT_THAT(refusal(), HasSubstr("not a folder"));
}

TEST_F(WorkFolderTest, ExtractionFolderIsInsideTheWorkFolder) {
    WorkFolder folder = PrepareWorkFolder("game", root_.path());
    folder.EnterExtractionFolder("game.bin");
    EXPECT_EQ(folder.path(), workPath() + "/$game.bin/");
    EXPECT_TRUE(exists(workPath() + "/$game.bin"));
    WorkFolder again(workPath() + "/");
    again.EnterExtractionFolder("game.bin");  // an existing folder is fine
    again.removeFolder();
    EXPECT_FALSE(exists(workPath() + "/$game.bin"));
}

TEST_F(WorkFolderTest, PrivateRootComesFromTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", root_.file("runtime").c_str(), 1);
    ::mkdir(root_.file("runtime").c_str(), 0700);
    EXPECT_EQ(privateTemporaryFolder(), root_.file("runtime") + "/");
    ::chmod(root_.file("runtime").c_str(), 0777);
    EXPECT_THROW(privateTemporaryFolder(), WorkFolderError);

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(privateTemporaryFolder(), "/tmp/kxp-" + std::to_string(::geteuid()) + "/");
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace kx::package
