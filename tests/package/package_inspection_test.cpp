/*
 * Checks the report that inspectPackage gives on a package file. Each test builds package bytes in
 * memory, leaves them whole or damages them, and has the fixture write them to a scratch file and
 * inspect it. Problems come back as text in the report, so a damaged package needs no catch here.
 * Stated lengths are compared with what the sections really hold.
 */
#include "package/package_inspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/package_fixture.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using namespace kx::package::testing;

class PackageInspectionTest : public ::testing::Test {
  protected:
    // Each call overwrites the same scratch file, so a report describes the bytes of the latest
    // call.
    PackageInspection inspect(const std::string& bytes) {
        const std::string path = folder_.file("game.bin");
        writeFile(path, bytes);
        return inspectPackage(path);
    }

    ScratchFolder folder_;
};

TEST_F(PackageInspectionTest, ListsEverySectionOfASoundPackage) {
    const PackageContents contents = fullContents();
    const std::string bytes = packageBytes(contents);
    const PackageInspection report = inspect(bytes);
    EXPECT_TRUE(report.sound()) << report.problem;
    EXPECT_EQ(report.fileSize, bytes.size());
    ASSERT_TRUE(report.trailer.has_value());

    std::vector<std::string> names;
    std::uint64_t stored = 0;
    for (const SectionReport& section : report.sections) {
        names.push_back(section.name);
        stored += section.storedBytes;
    }
    // The report lists the file table before the media files, although the package stores it after
    // them.
    EXPECT_THAT(names, ::testing::ElementsAre("script", "scene", "physics library", "file table", "Music.ogg",
                                              "hit.WAV", "empty"));
    EXPECT_EQ(report.sections[0].length, contents.script.size());
    EXPECT_EQ(report.sections[1].length, contents.scene->size());
    // Lengths are counted after decompression: three records of 256 bytes make 768.
    EXPECT_EQ(report.sections[3].length, 3 * kFileRecordSize);
    EXPECT_EQ(report.sections[5].length, 70000u);
    // The fake image is 10 bytes long, 0x7f and the nine characters of "ELF image". The stored
    // sizes must fill the rest up to the trailer without a gap or an overlap.
    EXPECT_EQ(stored, bytes.size() - kTrailerSize - 10);  // everything but the image is a section
}

TEST_F(PackageInspectionTest, StatedLengthsMustMatchTheSections) {
    const std::string bytes = packageBytes(fullContents());
    const PackageTrailer good = trailerOf(bytes);
    struct Case {
        std::int32_t PackageTrailer::*field;
        std::int32_t delta;
        const char* problem;
    };
    const Case cases[] = {
        {&PackageTrailer::ScriptLength, -1, "script section"},
        {&PackageTrailer::ScriptLength, +1, "script section"},
        {&PackageTrailer::PhysicsLibraryLength, +5, "physics library section"},
        {&PackageTrailer::SceneLength, -1, "SceneLength states"},
        {&PackageTrailer::SceneOffset, +1, "SceneOffset"},
        {&PackageTrailer::FileCount, -4, "FileCount -1 is negative"},  // 3 records less 4
    };
    for (const Case& c : cases) {
        // Starting from the good trailer each time keeps one wrong field per case.
        PackageTrailer trailer = good;
        trailer.*c.field += c.delta;
        const PackageInspection report = inspect(withTrailer(bytes, trailer));
        EXPECT_FALSE(report.sound()) << c.problem;
        EXPECT_THAT(report.problem, HasSubstr(c.problem));
    }
}

TEST_F(PackageInspectionTest, ScriptMustBeCompiled) {
    PackageContents contents;
    contents.script = "program Source; begin end.";
    // The writer packs this text without complaint, so the missing "IFPS" signature has to be
    // found by the inspection.
    EXPECT_THAT(inspect(packageBytes(contents)).problem, HasSubstr("not a compiled script"));
}

TEST_F(PackageInspectionTest, EveryTruncationIsAProblem) {
    const std::string bytes = packageBytes(fullContents());
    // The loop stops one byte short of the full size, because the whole package is sound.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const PackageInspection report = inspect(bytes.substr(0, size));
        EXPECT_FALSE(report.sound()) << size;
    }
    // An empty file cannot hold the 32 bytes of a trailer, so the report leaves it unset instead
    // of showing zeros.
    EXPECT_FALSE(inspect("").trailer.has_value());
}

}  // namespace
}  // namespace kx::package
