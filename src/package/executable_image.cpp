/*
 * Finds where an ELF image ends by taking the largest end offset its headers mention: the file
 * header, both header tables, the file bytes of the segments and those of the sections. Fields are
 * decoded at fixed offsets from raw bytes, first from the 64-byte header, then from the tables it
 * points at. One running maximum collects the ends, so the order of the parts in the file does not
 * matter.
 */
#include "package/executable_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace kx::package {
namespace {

// Offsets of the ELF64 header, program header and section header fields read here.
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kProgramHeadersAt = 0x20, kSectionHeadersAt = 0x28;
constexpr std::size_t kProgramEntrySizeAt = 0x36, kProgramCountAt = 0x38;
constexpr std::size_t kSectionEntrySizeAt = 0x3A, kSectionCountAt = 0x3C;
constexpr std::size_t kSegmentOffsetAt = 0x08, kSegmentFileSizeAt = 0x20;
constexpr std::size_t kSectionTypeAt = 0x04, kSectionOffsetAt = 0x18, kSectionSizeAt = 0x20;
constexpr std::uint32_t kNoBitsSection = 8;  // takes no bytes of the file

// Copied with memcpy because a field in the byte buffer need not be aligned for T. The caller
// makes sure that sizeof(T) bytes follow the address.
template <typename T>
T field(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;  // little-endian, as the machine
}

// Reads `count` entries of `size` bytes at `offset`; an empty table when they do not fit the file.
std::vector<std::uint8_t> readTable(std::ifstream& file, std::uint64_t fileSize, std::uint64_t offset,
                                    std::uint64_t size, std::uint64_t count) {
    // Both factors come from 16-bit header fields, so the product is at most 65535 * 65535 =
    // 4294836225 and cannot wrap.
    const std::uint64_t bytes = size * count;
    // Compares with the room left behind `offset` instead of adding to it, since that sum could
    // wrap. In a file of 1000 bytes, a table at 900 may take 100 bytes but not 101.
    if (size == 0 || count == 0 || offset > fileSize || bytes > fileSize - offset) return {};
    std::vector<std::uint8_t> table(bytes);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(bytes));
    if (!file) table.clear();
    return table;
}

}  // namespace

std::optional<std::uint64_t> executableImageSize(const std::string& path) {
    // Opened at the end, so that tellg gives the file size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    std::array<std::uint8_t, kHeaderSize> header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    // "\x7F" "ELF", 64-bit, little-endian.
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0 || header[4] != 2 || header[5] != 1) return std::nullopt;
    const auto programs = field<std::uint64_t>(&header[kProgramHeadersAt]);
    const auto sections = field<std::uint64_t>(&header[kSectionHeadersAt]);
    const auto programSize = field<std::uint16_t>(&header[kProgramEntrySizeAt]);
    const auto programCount = field<std::uint16_t>(&header[kProgramCountAt]);
    const auto sectionSize = field<std::uint16_t>(&header[kSectionEntrySizeAt]);
    const auto sectionCount = field<std::uint16_t>(&header[kSectionCountAt]);
    std::uint64_t end = kHeaderSize;
    // The tables count by their header fields alone, even if reading them below fails. 13 entries
    // of 56 bytes at offset 64 end at 64 + 728 = 792.
    end = std::max(end, programs + std::uint64_t{programSize} * programCount);
    end = std::max(end, sections + std::uint64_t{sectionSize} * sectionCount);
    const auto segmentTable = readTable(file, fileSize, programs, programSize, programCount);
    // An entry must hold 0x20 + 8 = 40 bytes for its last field to be read. An entry size of 0 has
    // given an empty table, so the loop cannot step by zero forever.
    for (std::size_t at = 0; at + kSegmentFileSizeAt + 8 <= segmentTable.size(); at += programSize) {
        end = std::max(end, field<std::uint64_t>(&segmentTable[at + kSegmentOffsetAt]) +
                                field<std::uint64_t>(&segmentTable[at + kSegmentFileSizeAt]));
    }
    const auto sectionTable = readTable(file, fileSize, sections, sectionSize, sectionCount);
    for (std::size_t at = 0; at + kSectionSizeAt + 8 <= sectionTable.size(); at += sectionSize) {
        // Such a section still states an offset and a size, but the size is memory only; counting
        // it would move the end beyond the image's bytes in the file.
        if (field<std::uint32_t>(&sectionTable[at + kSectionTypeAt]) == kNoBitsSection) continue;
        end = std::max(end, field<std::uint64_t>(&sectionTable[at + kSectionOffsetAt]) +
                                field<std::uint64_t>(&sectionTable[at + kSectionSizeAt]));
    }
    return end;
}

}  // namespace kx::package
