/*
 * Checks how package entries are written to disk and removed again, using real files in temporary
 * folders. The tests pack contents into a package file, open it, let the extraction code write
 * below a separate work folder and compare the resulting paths and bytes. Resource files go into a
 * subfolder named after the package, which has to be entered first; the physics library tests skip
 * that step and work directly in the work folder. A file that already exists is reused, which is
 * shown by overwriting it and asking again.
 */
#include "package/package_extraction.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "package/package_error.h"
#include "package/package_fixture.h"

namespace kx::package {
namespace {

using namespace kx::package::testing;

class PackageExtractionTest : public ::testing::Test {
  protected:
    Package openPackage(const PackageContents& contents) {
        const std::string path = scratch_.file("game.bin");
        writeFile(path, packageBytes(contents));
        return OpenPackage(path);
    }

    // Holds the package file, apart from work_, so that what turns up in work_ comes from
    // extraction or from the test itself.
    ScratchFolder scratch_;
    ScratchFolder work_;
    // Initialised from work_.path(), so work_ must be declared before it.
    WorkFolder folder_{work_.path()};
};

TEST_F(PackageExtractionTest, ResourceFileExtractsOnceKeepingTheStoredCase) {
    Package package = openPackage(fullContents());
    package.close();  // RESOURCEFILE runs after start-up has closed the file
    folder_.EnterExtractionFolder("game.bin");
    int extractions = 0;
    const auto count = [&] { ++extractions; };

    // The lookup ignores case, but the path carries the name as stored. The callback runs only
    // when a file is really written.
    const std::string path = ResourceFile(package, folder_, "music.OGG", count);
    EXPECT_EQ(path, work_.path() + "$game.bin/Music.ogg");
    EXPECT_EQ(readFile(path), "music bytes");
    EXPECT_EQ(extractions, 1);

    writeFile(path, "changed by the script");
    EXPECT_EQ(ResourceFile(package, folder_, "MUSIC.ogg", count), path);
    EXPECT_EQ(readFile(path), "changed by the script");  // not extracted again
    EXPECT_EQ(extractions, 1);

    // No callback is passed for these two, so the count stays at 1 although both are extracted.
    EXPECT_EQ(readFile(ResourceFile(package, folder_, "HIT.wav")), std::string(70000, 'h'));
    EXPECT_EQ(readFile(ResourceFile(package, folder_, "empty")), "");
    EXPECT_EQ(ResourceFile(package, folder_, "missing.wav", count), "");
    EXPECT_EQ(extractions, 1);
}

TEST_F(PackageExtractionTest, DeleteExtractedFilesRemovesThemAndTheFolder) {
    const Package package = openPackage(fullContents());
    folder_.EnterExtractionFolder("game.bin");
    // Taken before the deletion, so the check does not depend on what path() returns afterwards.
    const std::string extractionFolder = folder_.path();
    ResourceFile(package, folder_, "Music.ogg");
    ResourceFile(package, folder_, "hit.wav");
    writeFile(work_.file("Music.ogg"), "a file of that name outside the extraction folder");

    // Other entries of the table, such as "empty", were not extracted; the deletion has to cope
    // with their absence.
    DeleteExtractedFiles(package, folder_);
    EXPECT_FALSE(exists(extractionFolder));
    EXPECT_TRUE(exists(work_.file("Music.ogg")));
}

TEST_F(PackageExtractionTest, DeleteExtractedFilesKeepsAFolderWithOtherFiles) {
    const Package package = openPackage(fullContents());
    folder_.EnterExtractionFolder("game.bin");
    ResourceFile(package, folder_, "Music.ogg");
    writeFile(folder_.path() + "written by the script", "x");
    // The folder goes only if it is empty once the package's own files are removed.
    DeleteExtractedFiles(package, folder_);
    EXPECT_FALSE(exists(work_.path() + "$game.bin/Music.ogg"));
    EXPECT_TRUE(exists(work_.path() + "$game.bin/written by the script"));
}

TEST_F(PackageExtractionTest, WithoutAFileTableNothingIsFoundOrDeleted) {
    PackageContents contents;
    contents.script = scriptBytes();
    const Package package = openPackage(contents);
    folder_.EnterExtractionFolder("game.bin");
    EXPECT_EQ(ResourceFile(package, folder_, "Music.ogg"), "");
    DeleteExtractedFiles(package, folder_);
    EXPECT_FALSE(exists(work_.path() + "$game.bin"));
}

TEST_F(PackageExtractionTest, PhysicsLibraryIsWrittenOnceIntoTheWorkFolder) {
    const Package package = openPackage(fullContents());
    const auto path = ExtractPhysicsLibrary(package, folder_);
    // Stops the test here on failure, because the lines below dereference the path.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, work_.path() + "ode_single.dll");
    EXPECT_EQ(readFile(*path), *fullContents().physicsLibrary);

    writeFile(*path, "left from an earlier run");
    EXPECT_EQ(ExtractPhysicsLibrary(package, folder_), path);
    EXPECT_EQ(readFile(*path), "left from an earlier run");
}

TEST_F(PackageExtractionTest, NoPhysicsLibraryMeansNoPath) {
    PackageContents contents = fullContents();
    contents.physicsLibrary.reset();
    EXPECT_EQ(ExtractPhysicsLibrary(openPackage(contents), folder_), std::nullopt);
    EXPECT_FALSE(exists(work_.file("ode_single.dll")));
}

TEST_F(PackageExtractionTest, AFailedExtractionLeavesNoFileBehind) {
    // The record promises more bytes than the stream holds, as in a damaged package.
    PackageContents contents;
    contents.script = scriptBytes();
    contents.media = {{"short.wav", "five!"}};
    std::string bytes = packageBytes(contents);
    const std::string path = scratch_.file("game.bin");
    writeFile(path, bytes);
    Package package = OpenPackage(path);
    const FileRecord& record = package.fileTable()[0];
    // Asks for 6 bytes where the entry has 5, so the failure comes after the section has been
    // found.
    EXPECT_THROW(package.extractSection(record.Offset, 6, work_.file("short.wav")), PackageError);
    EXPECT_FALSE(exists(work_.file("short.wav")));
    // Counts everything in the work folder, so a partial file under another name would be noticed
    // too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_.path()), {}), 0);
}

}  // namespace
}  // namespace kx::package
