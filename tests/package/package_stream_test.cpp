/*
 * Checks reading one bzip2 section out of a larger file through DecompressionStream. The fixture
 * writes a prefix, the section and an optional suffix to a scratch file, then opens a stream
 * bounded by the section's start and end. The tests pull bytes with read, readExact or skipToEnd
 * and compare the data, the counters and the error texts. A progress object can be attached to the
 * stream and reports for as long as it lives.
 */
#include "package/package_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/package_error.h"
#include "package/package_progress.h"
#include "package/package_fixture.h"

namespace kx::package {
namespace {

using ::testing::HasSubstr;
using testing::ScratchFolder;

// Bytes that compress, but not to nothing, so the stream needs several input chunks.
std::string sampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short cycle, so the letter is taken from
        // bit 16 upwards. Sixteen equally likely letters carry about 4 bits each, which lets the
        // text shrink to roughly half. The fixed start value gives the same bytes on each run.
        c = static_cast<char>('a' + (state >> 16) % 16);
    }
    return bytes;
}

class DecompressionStreamTest : public ::testing::Test {
  protected:
    // A file of `prefix`, the compressed `payload` and `suffix`; returns a stream over the section.
    DecompressionStream streamOver(const std::string& section, const std::string& suffix = "") {
        const std::string path = folder_.file("section");
        testing::writeFile(path, prefix_ + section + suffix);
        return DecompressionStream(PackageFile::open(path), prefix_.size(), prefix_.size() + section.size());
    }

    // These 20 bytes put the section at offset 20, which the error text of the short section test
    // repeats.
    std::string prefix_ = "image bytes in front";
    ScratchFolder folder_;
};

TEST_F(DecompressionStreamTest, ReadsTheSectionInPiecesOfAnySize) {
    const std::string payload = sampleBytes(300000);
    const std::string section = compressSection(payload);
    // Guards the test itself: a section of more than two chunks makes the stream refill its input
    // in the middle of the data.
    ASSERT_GT(section.size(), 2 * kCompressedChunkSize);
    // The sizes cover many tiny reads, reads of 64 KiB and a buffer larger than the whole payload
    // of 300000 bytes.
    for (const std::size_t piece : {std::size_t{7}, std::size_t{65536}, std::size_t{1} << 20}) {
        DecompressionStream stream = streamOver(section);
        std::string out;
        std::string buffer(piece, '\0');
        // A return of 0 marks the end of the section; a short count before that is a normal result
        // and is appended as it is.
        while (std::size_t got = stream.read(buffer.data(), buffer.size()))
            out.append(buffer, 0, got);
        EXPECT_EQ(out, payload) << "pieces of " << piece;
        EXPECT_TRUE(stream.atEnd());
        EXPECT_EQ(stream.position(), payload.size());
        EXPECT_EQ(stream.compressedBytesConsumed(), section.size());
    }
}

TEST_F(DecompressionStreamTest, ReadExactReportsAShortSection) {
    DecompressionStream stream = streamOver(compressSection("twelve bytes"));
    EXPECT_EQ(stream.readExact(6), "twelve");
    try {
        stream.readExact(100);
        FAIL() << "a short section was accepted";
    } catch (const PackageError& error) {
        EXPECT_THAT(error.what(), HasSubstr("section at offset 20"));
        // The expected total counts from the start of the section: 6 bytes already read plus the
        // 100 asked for make 106.
        EXPECT_THAT(error.what(), HasSubstr("decompresses to 12 bytes, 106 expected"));
    }
}

TEST_F(DecompressionStreamTest, EmptySectionEndsAtOnce) {
    DecompressionStream stream = streamOver(compressSection(""));
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), 0u);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(stream.readExact(0), "");
}

TEST_F(DecompressionStreamTest, DamagedDataIsAnOrderlyError) {
    const std::string section = compressSection(sampleBytes(200000));
    std::string corrupt = section;
    // The damage starts at byte 100 to leave the bzip2 signature whole, so the error is "corrupt"
    // and not "not bzip2 data". XOR with a value other than zero changes each byte it touches.
    for (std::size_t i = 100; i < 400; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    struct Case {
        const char* label;
        std::string bytes;
        std::string suffix;
        const char* problem;
    };
    const Case cases[] = {
        {"not bzip2", "PK\x03\x04 not a bzip2 stream", "", "not bzip2 data"},
        {"corrupt", corrupt, "", "corrupt"},
        {"truncated", section.substr(0, section.size() / 2), "", "truncated"},
        {"header only", "BZh9", "", "truncated"},
        // The limit holds even when more of the file follows: a section never reads into the trailer.
        {"cut at the limit", section.substr(0, section.size() - 10), section.substr(section.size() - 10),
         "truncated"},
    };
    for (const Case& c : cases) {
        DecompressionStream stream = streamOver(c.bytes, c.suffix);
        try {
            // Reading to the end is needed because damage or a cut deep inside the section shows
            // up only when the stream gets there.
            stream.skipToEnd();
            ADD_FAILURE() << c.label << " was accepted";
        } catch (const PackageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.problem)) << c.label;
        }
    }
}

TEST_F(DecompressionStreamTest, WritingIsRefused) {
    DecompressionStream stream = streamOver(compressSection("x"));
    try {
        stream.write("y", 1);
        FAIL();
    } catch (const PackageError& error) {
        EXPECT_STREQ(error.what(), "Invalid stream operation");
    }
}

TEST_F(DecompressionStreamTest, ProgressReportsGrowUntilTheDisplayIsGone) {
    const std::string payload = sampleBytes(1 << 20);
    DecompressionStream stream = streamOver(compressSection(payload));
    std::vector<std::uint64_t> counts;
    std::string lastText;
    {
        // The callback holds references to counts and lastText, so both are declared outside the
        // block and outlive the progress object.
        TProgress progress(stream, [&](std::uint64_t bytes, const std::string& text) {
            counts.push_back(bytes);
            lastText = text;
        });
        stream.readExact(payload.size() / 2);
    }
    ASSERT_GT(counts.size(), 2u);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_GE(counts.back(), payload.size() / 2);
    EXPECT_EQ(lastText, std::to_string(counts.back()) + " bytes processed");

    // The progress object is gone at this point. Reading the second half must therefore add no
    // report, and must not call into the destroyed object.
    const std::size_t reports = counts.size();
    stream.skipToEnd();
    EXPECT_EQ(counts.size(), reports);
}

}  // namespace
}  // namespace kx::package
