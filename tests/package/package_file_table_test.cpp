/*
 * Checks the 256-byte file table record from three sides: which names count as plain file names,
 * how a record is encoded and decoded, and how a table is searched by name. Encoding and decoding
 * both hold to the name rule, so a name that could not be read back cannot be written either.
 * Damaged records are made by changing one byte of a good one.
 */
#include "package/package_file_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/package_error.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;

TEST(FileNameTest, OnlyPlainFileNamesAreAccepted) {
    struct Case {
        std::string name;
        const char* problem;  // nullptr: accepted
    };
    // The row with a NUL passes its length of 8, because building the string from the bare literal
    // would stop after "nul". The two rows made with kMaxFileNameLength sit on both sides of the
    // limit, 247 and 248 characters.
    const Case cases[] = {
        {"Music.ogg", nullptr},
        {"no extension", nullptr},
        {"archive.tar.gz", nullptr},
        {".hidden", nullptr},
        {std::string(kMaxFileNameLength, 'n'), nullptr},
        {"", "empty"},
        {std::string(kMaxFileNameLength + 1, 'n'), "more than 247"},
        {"sub/file", "separator"},
        {"/etc/passwd", "separator"},
        {"sub\\file", "separator"},
        {"..", "not a plain file name"},
        {".", "not a plain file name"},
        {"a..b", "not a plain file name"},
        {std::string("nul\0byte", 8), "NUL"},
    };
    for (const Case& c : cases) {
        const std::string problem = fileNameProblem(c.name);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_THAT(problem, HasSubstr(c.problem)) << c.name;
        }
    }
}

TEST(FileRecordTest, RoundTripsWithZeroPadding) {
    const FileRecord record{"Song.MID", 1234, 99};
    const FileRecordBytes bytes = encodeFileRecord(record);
    EXPECT_EQ(bytes[0], 8);
    // Byte 0 holds the name length and bytes 1 to 8 the name, so the padding runs from byte 9 to
    // 247. The offset starts at 248.
    for (std::size_t i = 1 + 8; i < 248; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    const FileRecord back = decodeFileRecord(bytes, 0, 2000);
    EXPECT_EQ(back.Name, "Song.MID");
    EXPECT_EQ(back.Offset, 1234);
    EXPECT_EQ(back.Length, 99);
}

TEST(FileRecordTest, BadRecordsAreRefused) {
    const FileRecordBytes good = encodeFileRecord({"ok.wav", 10, 5});
    struct Case {
        const char* label;
        std::size_t byte;
        std::uint8_t value;
        const char* problem;
    };
    // Bytes 248 to 251 hold the offset and 252 to 255 the length, low byte first. Setting byte 249
    // to 0x10 turns offset 10 into 4106, past the 1000 bytes of data, while a high bit in byte 251
    // or 255 makes the number negative.
    const Case cases[] = {
        {"name length above 247", 0, 248, "name length 248 exceeds 247"},
        {"name length 255", 0, 255, "name length 255"},
        {"empty name", 0, 0, "empty"},
        {"name with a slash", 3, '/', "separator"},
        {"name with a backslash", 1, '\\', "separator"},
        {"name with a NUL byte", 2, 0, "NUL"},
        {"name with ..", 4, '.', "not a plain file name"},  // "ok..av"
        {"negative offset", 251, 0x80, "Offset"},
        {"offset past the data", 249, 0x10, "lies outside"},
        {"negative length", 255, 0xff, "Length -"},
    };
    for (const Case& c : cases) {
        FileRecordBytes bytes = good;
        bytes[c.byte] = c.value;
        try {
            decodeFileRecord(bytes, 4, 1000);
            ADD_FAILURE() << c.label << " was accepted";
        } catch (const PackageError& error) {
            // The decoder takes an index counted from 0 but names records from 1, so index 4 is
            // reported as record 5.
            EXPECT_THAT(error.what(), HasSubstr("file table record 5")) << c.label;
            EXPECT_THAT(error.what(), HasSubstr(c.problem)) << c.label;
        }
    }
}

TEST(FileRecordTest, EncodingRefusesNamesThatCouldNotBeRead) {
    EXPECT_THROW(encodeFileRecord({"../up", 0, 0}), PackageError);
    EXPECT_THROW(encodeFileRecord({std::string(300, 'x'), 0, 0}), PackageError);
}

TEST(FileTableLookupTest, IgnoresLetterCaseAndTakesTheFirstMatch) {
    const std::vector<FileRecord> table = {{"Music.ogg", 1, 1}, {"hit.wav", 2, 2}, {"HIT.WAV", 3, 3}};
    // This must be an ASSERT, since the next lines dereference the result of the same kind of
    // lookup.
    ASSERT_NE(findFileRecord(table, "MUSIC.OGG"), nullptr);
    EXPECT_EQ(findFileRecord(table, "music.ogg")->Offset, 1);
    EXPECT_EQ(findFileRecord(table, "Hit.Wav")->Offset, 2);
    EXPECT_EQ(findFileRecord(table, "hit.wa"), nullptr);
    EXPECT_EQ(findFileRecord(table, ""), nullptr);
    EXPECT_EQ(findFileRecord({}, "hit.wav"), nullptr);
}

}  // namespace
}  // namespace kx::package
