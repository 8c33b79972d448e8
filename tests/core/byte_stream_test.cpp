/*
 * Writes fields to memory and reads them back, then feeds the reader input it has to refuse. Reads
 * must follow the order and types of the writes, since the fields carry no tags. Bad input raises
 * StreamError.
 */
#include "core/byte_stream.h"

#include <gtest/gtest.h>

namespace kx::core {
namespace {

TEST(ByteStream, RoundTripsLittleEndianFieldsAndShortStrings) {
    ByteWriter writer;
    writer.write<std::int32_t>(-2);
    writer.write<float>(1.5f);
    writer.write<std::uint8_t>(7);
    writer.shortString("ROOT");
    writer.zeros(2);
    // A short string takes 64 bytes whatever its text, so the total is 75.
    EXPECT_EQ(writer.size(), 4u + 4 + 1 + 64 + 2);
    // -2 is 0xFFFFFFFE, stored lowest byte first.
    EXPECT_EQ(writer.result().substr(0, 4), std::string("\xFE\xFF\xFF\xFF", 4));

    ByteReader reader(writer.result(), "test");
    EXPECT_EQ(reader.read<std::int32_t>(), -2);
    EXPECT_EQ(reader.read<float>(), 1.5f);
    EXPECT_EQ(reader.read<std::uint8_t>(), 7);
    EXPECT_EQ(reader.shortString(), "ROOT");
    reader.skip(2);
    EXPECT_TRUE(reader.atEnd());
}

TEST(ByteStream, RefusesReadsPastTheEndNamingWhatAndWhere) {
    ByteReader reader(std::string_view("\x01\x02\x03", 3), "mesh.bin");
    reader.read<std::uint8_t>();
    try {
        reader.read<std::int32_t>("vertex count");
        FAIL() << "read past the end";
    } catch (const StreamError& e) {
        // One of three bytes is already consumed, hence offset 1 and 2 left.
        EXPECT_STREQ(e.what(), "mesh.bin: vertex count at offset 1: needs 4 bytes, 2 left");
    }
}

TEST(ByteStream, CountsMustBeNonNegativeWithinTheLimitAndFitWhatIsLeft) {
    struct Case {
        std::int32_t count;
        std::size_t elementSize;
        std::uint32_t limit;
        bool accepted;
    };
    // Two elements of 4 bytes fill the 8 exactly, while three need 12; eight of 1 byte fit but
    // exceed the limit of 7. Elements of size 0 need no bytes, so even the largest count passes.
    const Case cases[] = {
        {0, 12, 100, true},  {2, 4, 100, true},    {3, 4, 100, false},  // 8 bytes follow the count
        {-1, 1, 100, false}, {8, 1, 7, false},      {0x7FFFFFFF, 0, 0x7FFFFFFF, true},
    };
    for (const Case& c : cases) {
        ByteWriter writer;
        writer.write(c.count);
        writer.zeros(8);
        ByteReader reader(writer.result());
        if (c.accepted) {
            EXPECT_EQ(reader.count("n", c.elementSize, c.limit), static_cast<std::uint32_t>(c.count)) << c.count;
        } else {
            EXPECT_THROW(reader.count("n", c.elementSize, c.limit), StreamError) << c.count;
            // A refused count leaves the reader in front of it, not after its four bytes.
            EXPECT_EQ(reader.position(), 0u);
        }
    }
}

TEST(ByteStream, ShortStringsLongerThanTheirCapacityAreRefused) {
    std::string bytes(64, '\0');
    // The first byte is the length, which leaves room for 63 characters; 64 is one too many.
    bytes[0] = 64;
    ByteReader reader(bytes);
    EXPECT_THROW(reader.shortString(), StreamError);
}

}  // namespace
}  // namespace kx::core
