/*
 * Checks the package trailer, eight signed 32-bit numbers in 32 bytes, as it is written, read back
 * and validated against the size of the data.
 */
#include "package/package_trailer.h"

#include <gtest/gtest.h>

namespace kx::package {
namespace {

TEST(PackageTrailerTest, FieldsAreLittleEndianInFileOrder) {
    // Fields take four bytes each, low byte first. The fourth, -4, is 0xfffffffc and fills bytes
    // 12 to 15 as fc ff ff ff.
    const PackageTrailer trailer{0x01020304, 2, 3, -4, 5, 6, 7, 0x7fffffff};
    const auto bytes = encodeTrailer(trailer);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[12], 0xfc);  // -4
    EXPECT_EQ(bytes[15], 0xff);
    EXPECT_EQ(bytes[28], 0xff);
    EXPECT_EQ(bytes[31], 0x7f);

    const PackageTrailer back = decodeTrailer(bytes);
    EXPECT_EQ(back.FileTableOffset, trailer.FileTableOffset);
    EXPECT_EQ(back.FileCount, 2);
    EXPECT_EQ(back.ScriptOffset, 3);
    EXPECT_EQ(back.SceneOffset, -4);
    EXPECT_EQ(back.PhysicsLibraryOffset, 5);
    EXPECT_EQ(back.ScriptLength, 6);
    EXPECT_EQ(back.SceneLength, 7);
    EXPECT_EQ(back.PhysicsLibraryLength, 0x7fffffff);
}

TEST(PackageTrailerTest, AbsentSectionsAreNotChecked) {
    // Offsets of sections the trailer marks absent are never used, so any value is fine there.
    PackageTrailer trailer;
    trailer.FileCount = 0;
    trailer.FileTableOffset = -1;
    trailer.SceneOffset = 1 << 30;
    trailer.PhysicsLibraryOffset = -7;
    // With 100 bytes of data, each of the three offsets would be out of range if its section were
    // present.
    EXPECT_NO_THROW(validateTrailer(trailer, 100));
    EXPECT_FALSE(trailer.hasFileTable());
    EXPECT_FALSE(trailer.hasScene());
    EXPECT_FALSE(trailer.hasPhysicsLibrary());
}

}  // namespace
}  // namespace kx::package
