/*
 * Checks OpenPackage and the Package it returns. Opening decodes the trailer at the end of the
 * file, checks its fields and loads the file table; sections are decompressed later, when asked
 * for. The tests build packages in memory, change the trailer or the table, and store the result
 * in a scratch file. Damage found while opening raises a PackageError that names the file, whereas
 * a wrong script length comes to light when the script is read.
 */
#include "package/package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/package_error.h"
#include "package/package_fixture.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using namespace kx::package::testing;

class PackageTest : public ::testing::Test {
  protected:
    // Writes to one fixed name, so a second call replaces the package of the first.
    std::string store(const std::string& bytes) {
        const std::string path = folder_.file("game.bin");
        writeFile(path, bytes);
        return path;
    }

    // The message of the PackageError that opening `bytes` raises, or "" when it opens.
    std::string openError(const std::string& bytes) {
        try {
            OpenPackage(store(bytes));
            return "";
        } catch (const PackageError& error) {
            return error.what();
        }
    }

    // A package of two media files, "Music.ogg" and a second one whose stored name is `name`, built by
    // hand: the writer itself refuses the names these tests need.
    std::string packageWithSecondName(const std::string& name) {
        PackageContents contents;
        contents.script = scriptBytes();
        contents.media = {{"Music.ogg", "x"}, {"placeholder", "y"}};
        const std::string bytes = packageBytes(contents);
        // The file table is the last section, so its compressed bytes run from its offset up to
        // the trailer.
        const auto tableStart = static_cast<std::size_t>(trailerOf(bytes).FileTableOffset);
        const std::size_t tableSize = bytes.size() - kTrailerSize - tableStart;
        // Two records of 256 bytes decompress to 512.
        std::string records = OpenPackage(store(bytes)).ReadSection(trailerOf(bytes).FileTableOffset, 512);
        // The second record starts at byte 256 with its length byte, and its name field fills 257
        // to 503. The offset and length in 504 to 511 stay as they are, so the name is the one
        // thing wrong. `name` must have at most 247 characters to fit.
        records[256] = static_cast<char>(name.size());
        // Clearing the whole field first removes the rest of "placeholder" behind a shorter name.
        records.replace(257, 247, std::string(247, '\0'));
        records.replace(257, name.size(), name);
        std::string badPackage = bytes;
        // The new table may compress to another size. The trailer still fits, because it holds the
        // table's offset and record count but no compressed size, and nothing but the trailer
        // follows the table.
        badPackage.replace(tableStart, tableSize, compressSection(records));
        return badPackage;
    }

    ScratchFolder folder_;
};

TEST_F(PackageTest, RoundTripsEverySection) {
    const PackageContents contents = fullContents();
    const std::string bytes = packageBytes(contents);
    const Package package = OpenPackage(store(bytes));

    const PackageTrailer& trailer = package.trailer();
    EXPECT_EQ(package.fileSize(), bytes.size());
    EXPECT_EQ(package.readScript(), contents.script);
    EXPECT_EQ(trailer.ScriptLength, static_cast<std::int32_t>(contents.script.size()));
    EXPECT_EQ(trailer.PhysicsLibraryLength, static_cast<std::int32_t>(contents.physicsLibrary->size()));
    // PhysicsLibraryLength is the size after decompression, as ScriptLength is, while SceneLength
    // is the stored, compressed size.
    EXPECT_EQ(package.ReadSection(trailer.PhysicsLibraryOffset, trailer.PhysicsLibraryLength),
              *contents.physicsLibrary);

    // The scene is stored with its compressed size and read by whoever owns the format.
    DecompressionStream scene = package.OpenSectionStream(trailer.SceneOffset);
    EXPECT_EQ(scene.readExact(contents.scene->size()), *contents.scene);
    // Having delivered the last byte, the stream may not yet have seen the end mark of the bzip2
    // data. skipToEnd then reads it and returns the total, which must still be the scene's size.
    // This has to come before the count of consumed bytes is compared.
    EXPECT_TRUE(scene.atEnd() || scene.skipToEnd() == contents.scene->size());
    EXPECT_EQ(scene.compressedBytesConsumed(), static_cast<std::uint64_t>(trailer.SceneLength));

    ASSERT_EQ(package.fileTable().size(), contents.media.size());
    for (std::size_t i = 0; i < contents.media.size(); ++i) {
        const FileRecord& record = package.fileTable()[i];
        EXPECT_EQ(record.Name, contents.media[i].name);
        EXPECT_EQ(package.ReadSection(record.Offset, record.Length), contents.media[i].bytes);
    }
    // Comparing addresses shows that the lookup returns the record inside the package's own table,
    // not a copy.
    EXPECT_EQ(package.findFile("MUSIC.OGG"), &package.fileTable()[0]);
}

TEST_F(PackageTest, SectionsFollowTheImageInTheFixedOrder) {
    const std::string bytes = packageBytes(fullContents(), "IMAGE");
    const Package package = OpenPackage(store(bytes));
    const PackageTrailer& trailer = package.trailer();
    // Offsets count from the start of the file, so the script begins right behind the 5 bytes of
    // "IMAGE".
    EXPECT_EQ(trailer.ScriptOffset, 5);
    EXPECT_EQ(bytes.substr(5, 3), "BZh");
    EXPECT_LT(trailer.ScriptOffset, trailer.SceneOffset);
    // The stored scene size leads exactly to the next section, which confirms that SceneLength is
    // the compressed size.
    EXPECT_EQ(trailer.SceneOffset + trailer.SceneLength, trailer.PhysicsLibraryOffset);
    EXPECT_LT(trailer.PhysicsLibraryOffset, package.fileTable()[0].Offset);
    EXPECT_LT(package.fileTable()[0].Offset, package.fileTable()[1].Offset);
    EXPECT_LT(package.fileTable()[2].Offset, trailer.FileTableOffset);
}

TEST_F(PackageTest, OptionalSectionsMayBeAbsent) {
    PackageContents contents;
    contents.script = scriptBytes();
    const Package package = OpenPackage(store(packageBytes(contents)));
    EXPECT_EQ(package.trailer().FileCount, 0);
    EXPECT_EQ(package.trailer().SceneLength, 0);
    EXPECT_EQ(package.trailer().PhysicsLibraryLength, 0);
    EXPECT_TRUE(package.fileTable().empty());
    EXPECT_EQ(package.findFile("anything"), nullptr);
    EXPECT_EQ(package.readScript(), contents.script);
}

TEST_F(PackageTest, SectionsStayReadableAfterClose) {
    Package package = OpenPackage(store(packageBytes(fullContents())));
    package.close();
    EXPECT_EQ(package.readScript(), fullContents().script);
}

TEST_F(PackageTest, EveryTruncationIsRefusedCleanly) {
    const std::string bytes = packageBytes(fullContents());
    // This opens a file for each possible size. It stays affordable because the long runs of one
    // letter in the contents compress to very little.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string message = openError(bytes.substr(0, size));
        if (message.empty()) {
            // A cut that happens to leave a consistent trailer still has to yield wrong sections.
            ADD_FAILURE() << "a package cut to " << size << " bytes opened";
            // An empty message would fail the check below as well and report the same cut twice.
            continue;
        }
        EXPECT_THAT(message, HasSubstr("game.bin")) << size;
    }
}

TEST_F(PackageTest, TrailerFieldsOutOfRangeAreRefused) {
    const std::string bytes = packageBytes(fullContents());
    const PackageTrailer good = trailerOf(bytes);
    // The trailer starts at this position, so dataSize is the first offset that no section may
    // have.
    const auto dataSize = static_cast<std::int32_t>(bytes.size() - kTrailerSize);
    struct Case {
        std::int32_t PackageTrailer::*field;
        std::int32_t value;
        const char* problem;
    };
    // The image is 10 bytes long, so a ScriptOffset one too high reads 11. Offset 0 lies inside
    // the data but points at the image, where no bzip2 signature stands. The lowest 32-bit number
    // is written as -0x7fffffff - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {&PackageTrailer::FileTableOffset, -1, "FileTableOffset -1 lies outside the package data"},
        {&PackageTrailer::FileTableOffset, dataSize, "FileTableOffset"},
        {&PackageTrailer::FileCount, kMaxFileCount + 1, "FileCount 65537 exceeds"},
        {&PackageTrailer::FileCount, 0x7fffffff, "FileCount"},
        {&PackageTrailer::FileCount, -1, "FileCount -1 is negative"},
        {&PackageTrailer::ScriptOffset, -100, "ScriptOffset -100"},
        {&PackageTrailer::ScriptOffset, dataSize, "ScriptOffset"},
        {&PackageTrailer::ScriptOffset, 0x7fffffff, "ScriptOffset"},
        {&PackageTrailer::SceneOffset, -1, "SceneOffset"},
        {&PackageTrailer::SceneOffset, dataSize, "SceneOffset"},
        {&PackageTrailer::PhysicsLibraryOffset, -1, "PhysicsLibraryOffset"},
        {&PackageTrailer::PhysicsLibraryOffset, 0x7fffffff, "PhysicsLibraryOffset"},
        {&PackageTrailer::ScriptLength, -1, "ScriptLength -1 is negative"},
        {&PackageTrailer::SceneLength, -2, "SceneLength -2 is negative"},
        {&PackageTrailer::SceneLength, dataSize, "SceneLength"},
        {&PackageTrailer::PhysicsLibraryLength, -0x7fffffff - 1, "PhysicsLibraryLength -2147483648"},
        // Inside the data, but not where a section starts.
        {&PackageTrailer::ScriptOffset, good.ScriptOffset + 1, "ScriptOffset 11: no compressed section"},
        {&PackageTrailer::SceneOffset, good.SceneOffset - 1, "SceneOffset"},
        {&PackageTrailer::PhysicsLibraryOffset, 0, "PhysicsLibraryOffset 0: no compressed section"},
        {&PackageTrailer::FileTableOffset, dataSize - 3, "FileTableOffset"},
    };
    for (const Case& c : cases) {
        PackageTrailer trailer = good;
        trailer.*c.field = c.value;
        const std::string message = openError(withTrailer(bytes, trailer));
        EXPECT_THAT(message, HasSubstr("not a valid package")) << c.problem;
        EXPECT_THAT(message, HasSubstr(c.problem));
    }
}

TEST_F(PackageTest, WrongCountsAndLengthsFailWithoutHugeAllocations) {
    const std::string bytes = packageBytes(fullContents());
    const PackageTrailer good = trailerOf(bytes);

    PackageTrailer moreFiles = good;
    moreFiles.FileCount = kMaxFileCount;
    // A count of 65536 asks for 16 MiB of records, but the stream ends after the three real ones,
    // 3 * 256 = 768 bytes.
    EXPECT_THAT(openError(withTrailer(bytes, moreFiles)), HasSubstr("decompresses to 768 bytes"));

    PackageTrailer tableAtScript = good;
    // The script is 22 bytes long, "IFPS" and 18 bytes of payload. The error expects 256 bytes
    // although FileCount is 3, so the table is read record by record.
    tableAtScript.FileTableOffset = good.ScriptOffset;  // a stream too short for one record
    EXPECT_THAT(openError(withTrailer(bytes, tableAtScript)),
                HasSubstr("file table at offset 10: decompresses to 22 bytes, 256 expected"));

    PackageTrailer tableAtLibrary = good;
    // The library text is 516 bytes, enough for a first record. Its first byte 'p' gives a name
    // length of 112, and the text behind it passes as a plain name. The offset field then holds
    // "pppp", 0x70707070, far outside the data.
    tableAtLibrary.FileTableOffset = good.PhysicsLibraryOffset;  // records made of other bytes
    EXPECT_THAT(openError(withTrailer(bytes, tableAtLibrary)), HasSubstr("file table record 1: Offset"));

    PackageTrailer hugeScript = good;
    hugeScript.ScriptLength = 0x7fffffff;
    // Opening succeeds because the stated length is not negative and the script is not
    // decompressed yet. The mismatch appears in readScript.
    const Package package = OpenPackage(store(withTrailer(bytes, hugeScript)));
    try {
        package.readScript();
        FAIL() << "a script shorter than stated was accepted";
    } catch (const PackageError& error) {
        EXPECT_THAT(error.what(), HasSubstr("2147483647 expected"));
    }
}

TEST_F(PackageTest, FileTableWithABadNameIsRefused) {
    for (const std::string& name : std::vector<std::string>{"../escape", "sub/dir", "a\\b", "..",
                                                            std::string("nul\0", 4), std::string()}) {
        // Record 1 keeps its good name, so the error has to point at record 2.
        EXPECT_THAT(openError(packageWithSecondName(name)), HasSubstr("file table record 2")) << name;
    }
}

// Lookups ignore letter case and every file lands in one folder: a second record of a name could
// never be read and would overwrite the first.
TEST_F(PackageTest, FileTableWithADuplicateNameIsRefused) {
    EXPECT_THAT(openError(packageWithSecondName("MUSIC.OGG")),
                HasSubstr("file table record 2: the name \"MUSIC.OGG\" is taken by \"Music.ogg\" already"));
}

TEST_F(PackageTest, FilesThatAreNoPackageAreRefused) {
    EXPECT_THAT(openError(""), HasSubstr("0 bytes, too few for a package trailer"));
    // A trailer takes 32 bytes, so 31 is the largest size that is too small.
    EXPECT_THAT(openError(std::string(31, 'x')), HasSubstr("too few"));
    // Here the trailer is complete, but each of its fields decodes to -1.
    EXPECT_THAT(openError(std::string(4096, '\xff')), HasSubstr("not a valid package"));
    // A missing file and a folder must raise the same error type as bad contents, so callers need
    // a single handler.
    EXPECT_THROW(OpenPackage(folder_.file("missing")), PackageError);
    EXPECT_THROW(OpenPackage(folder_.path()), PackageError);
}

}  // namespace
}  // namespace kx::package
