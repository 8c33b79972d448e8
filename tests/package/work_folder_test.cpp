/*
 * Checks how a package path is split into names, and how the folders a run unpacks into are made,
 * kept apart and removed. The two name tests are plain calls, while the fixture's tests work below
 * a scratch root. There PrepareWorkFolder returns a RunFolder whose folder lasts as long as the
 * object, and a WorkFolder built on its path enters a subfolder for extraction. A RunFolder must
 * therefore stay in a named variable while its folder is being looked at.
 */
#include "package/work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "package/package_fixture.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using namespace kx::package::testing;

TEST(PackageNamesTest, BaseNameDropsTheExtensionWhateverItsLength) {
    // Only the last dot starts an extension, so my.game.pak gives my.game. A leading dot belongs
    // to the name, so .hidden stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"game.exe", "game"}, {"game.bin", "game"},       {"game", "game"},       {"game.data", "game"},
        {"game.x", "game"},   {"my.game.pak", "my.game"}, {".hidden", ".hidden"}, {"", ""},
    };
    for (const auto& [fileName, baseName] : cases)
        EXPECT_EQ(baseNameOf(fileName), baseName) << fileName;
}

TEST(PackageNamesTest, SplitsFolderAndFileName) {
    // The folder keeps its final slash, so folder and fileName joined give the whole path back.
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
    // The work folders below the root, by name.
    std::vector<std::string> workFolders() const {
        std::vector<std::string> names;
        // Plain files are listed too, which is why the link test finds the file it put beside the
        // work folder.
        for (const auto& entry : std::filesystem::directory_iterator(root_.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order; sorting lets a test compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder root_;
};

TEST_F(WorkFolderTest, EachRunHasAPrivateFolderOfItsOwn) {
    const RunFolder first = PrepareWorkFolder("game", root_.path());
    const RunFolder second = PrepareWorkFolder("game", root_.path());  // a second copy of the player
    EXPECT_NE(first.path(), second.path());
    for (const RunFolder* folder : {&first, &second}) {
        EXPECT_THAT(folder->path(), ::testing::StartsWith(root_.path() + "$kxpgame."));
        EXPECT_EQ(folder->path().back(), '/');
        // lstat looks at the entry itself, so a link to a directory would not pass as one.
        struct stat status {};
        ASSERT_EQ(::lstat(folder->path().c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

TEST_F(WorkFolderTest, AFolderGoesWithEverythingInItAndNeverFollowsALink) {
    const std::string outside = root_.file("keep me");
    writeFile(outside, "x");
    std::string path;
    {
        // The closing brace ends this run, so the path is copied out for the checks that follow.
        const RunFolder folder = PrepareWorkFolder("game", root_.path());
        path = folder.path();
        writeFile(path + "ode_single.dll", "library");
        WorkFolder variable(path);
        // Entering moves path() down into $game.bin/, so the removal has to reach below the first
        // level.
        variable.EnterExtractionFolder("game.bin");
        writeFile(variable.path() + "Music.ogg", "media");
        ::symlink(outside.c_str(), (path + "link").c_str());
    }
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(outside));
    EXPECT_EQ(workFolders(), std::vector<std::string>{"keep me"});
}

// A folder whose lock nobody holds was left by a run that died; folders of live runs, and anything
// that is not a work folder of ours, stay.
TEST_F(WorkFolderTest, FoldersOfRunsThatDiedGoAtTheNextStart) {
    const RunFolder live = PrepareWorkFolder("game", root_.path());
    // Named like a run's folder but made with plain mkdir, so nobody holds its lock.
    const std::string dead = root_.path() + "$kxpgame.abcdef";
    ::mkdir(dead.c_str(), 0700);
    ::mkdir((dead + "/$game.bin").c_str(), 0700);
    writeFile(dead + "/$game.bin/Music.ogg", "left by a crash");
    const std::string old = root_.path() + "$kxpother";  // the single folder of earlier players
    ::mkdir(old.c_str(), 0700);
    writeFile(root_.path() + "$kxpnot a folder", "x");
    // The sweep happens inside this call and is not limited to its own base name: starting other
    // also removes the dead folder of game.
    const RunFolder next = PrepareWorkFolder("other", root_.path());
    EXPECT_FALSE(exists(dead));
    EXPECT_FALSE(exists(old));
    EXPECT_TRUE(exists(live.path()));
    EXPECT_TRUE(exists(root_.path() + "$kxpnot a folder"));
}

TEST_F(WorkFolderTest, RefusesARootOthersCouldReach) {
    const std::string elsewhere = root_.file("elsewhere");
    ::mkdir(elsewhere.c_str(), 0700);
    const std::string link = root_.file("link");
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    // The target has mode 0700, so only the link itself can be the reason for refusal. A final
    // slash makes lstat follow a link, which makes this form the harder one to notice.
    EXPECT_THROW(PrepareWorkFolder("game", link + "/"), WorkFolderError);
    ::chmod(elsewhere.c_str(), 0755);
    try {
        PrepareWorkFolder("game", elsewhere + "/");
        ADD_FAILURE() << "a root open to others was used";
    } catch (const WorkFolderError& error) {
        EXPECT_THAT(error.what(), HasSubstr("its mode is 0755"));
    }
    // This folder is also the link's target, so being empty shows that neither refused call left
    // anything behind.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(WorkFolderTest, ExtractionFolderIsInsideTheWorkFolder) {
    const RunFolder run = PrepareWorkFolder("game", root_.path());
    WorkFolder folder(run.path());
    folder.EnterExtractionFolder("game.bin");
    EXPECT_EQ(folder.path(), run.path() + "$game.bin/");
    EXPECT_TRUE(exists(run.path() + "$game.bin"));
    WorkFolder again(run.path());
    // A second object on the same run path enters the same folder, and can remove it although the
    // first one created it.
    again.EnterExtractionFolder("game.bin");  // an existing folder is fine
    again.removeFolder();
    EXPECT_FALSE(exists(run.path() + "$game.bin"));
}

TEST_F(WorkFolderTest, PrivateRootComesFromTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the string getenv returned; afterwards the
    // pointer only tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", root_.file("runtime").c_str(), 1);
    ::mkdir(root_.file("runtime").c_str(), 0700);
    EXPECT_EQ(privateTemporaryFolder(), root_.file("runtime") + "/");
    ::chmod(root_.file("runtime").c_str(), 0777);
    // A runtime folder open to others is an error, not a reason to fall back to /tmp.
    EXPECT_THROW(privateTemporaryFolder(), WorkFolderError);

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(privateTemporaryFolder(), "/tmp/kxp-" + std::to_string(::geteuid()) + "/");
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace kx::package
