/*
 * Converts the trailer between its 32 stored bytes and PackageTrailer, and checks its values
 * against the size of the file. Decoding and encoding both walk kFields, so the order of that
 * table is the file format. Decoding accepts any values; validateTrailer is the separate step that
 * rejects impossible ones, and it has to run before offsets and lengths are relied on.
 */
#include "package/package_trailer.h"

#include <string>

#include "package/package_bytes.h"
#include "package/package_error.h"

namespace kx::package {

namespace {

// The fields in file order, so decoding and encoding cannot disagree about it.
constexpr std::int32_t PackageTrailer::*kFields[] = {
    &PackageTrailer::FileTableOffset,      &PackageTrailer::FileCount,
    &PackageTrailer::ScriptOffset,         &PackageTrailer::SceneOffset,
    &PackageTrailer::PhysicsLibraryOffset, &PackageTrailer::ScriptLength,
    &PackageTrailer::SceneLength,          &PackageTrailer::PhysicsLibraryLength,
};

[[noreturn]] void fieldError(const char* field, std::int32_t value, const std::string& reason) {
    throw PackageError(std::string(field) + " " + std::to_string(value) + " " + reason);
}

// The offset must leave at least one byte of data behind it. In a 1,000-byte file the data has 968
// bytes, so offset 967 passes and 968 is refused.
void checkOffset(const char* field, std::int32_t offset, std::uint64_t dataSize) {
    if (!offsetInData(offset, dataSize)) throw PackageError(offsetOutsideData(field, offset, dataSize));
}

void checkLength(const char* field, std::int32_t length) {
    if (length < 0) fieldError(field, length, "is negative");
}

}  // namespace

bool offsetInData(std::int32_t offset, std::uint64_t dataSize) {
    // The sign is tested first because a negative offset would turn into a huge unsigned number in
    // the cast.
    return offset >= 0 && static_cast<std::uint64_t>(offset) < dataSize;
}

std::string offsetOutsideData(std::string_view what, std::int32_t offset, std::uint64_t dataSize) {
    return std::string(what) + " " + std::to_string(offset) + " lies outside the package data (the " +
           std::to_string(dataSize) + " bytes before the trailer)";
}

PackageTrailer decodeTrailer(const std::array<std::uint8_t, kTrailerSize>& bytes) {
    PackageTrailer trailer;
    const std::uint8_t* field = bytes.data();
    // Each field takes four bytes, so its place in kFields gives its position: FileTableOffset is
    // at byte 0, ScriptOffset at 8 and SceneLength at 24.
    for (auto member : kFields) {
        trailer.*member = readInt32LE(field);
        field += 4;
    }
    return trailer;
}

std::array<std::uint8_t, kTrailerSize> encodeTrailer(const PackageTrailer& trailer) {
    std::array<std::uint8_t, kTrailerSize> bytes{};
    std::uint8_t* field = bytes.data();
    for (auto member : kFields) {
        writeInt32LE(field, trailer.*member);
        field += 4;
    }
    return bytes;
}

void validateTrailer(const PackageTrailer& trailer, std::uint64_t fileSize) {
    // This must precede the subtraction below, which would wrap around for a file shorter than the
    // trailer.
    if (fileSize < kTrailerSize) {
        throw PackageError("the file has " + std::to_string(fileSize) +
                           " bytes, too few for a package trailer");
    }
    const std::uint64_t dataSize = fileSize - kTrailerSize;

    // Negative lengths are refused before the has... tests, which would otherwise take them for
    // absent sections and let a damaged trailer through.
    checkLength("ScriptLength", trailer.ScriptLength);
    checkLength("SceneLength", trailer.SceneLength);
    checkLength("PhysicsLibraryLength", trailer.PhysicsLibraryLength);
    // 0 means no table; a negative count is no count of anything, so the trailer is damaged.
    if (trailer.FileCount < 0) fieldError("FileCount", trailer.FileCount, "is negative");
    // The limit itself is allowed: 65,536 files pass, 65,537 do not.
    if (trailer.FileCount > kMaxFileCount) {
        fieldError("FileCount", trailer.FileCount, "exceeds the limit of " + std::to_string(kMaxFileCount));
    }

    // The script is always read; the other sections only when the trailer says they are present.
    checkOffset("ScriptOffset", trailer.ScriptOffset, dataSize);
    if (trailer.hasScene()) {
        checkOffset("SceneOffset", trailer.SceneOffset, dataSize);
        // Adding in 64 bits matters, since two large 32-bit values could overflow. An end equal to
        // dataSize is valid: the scene then stops right at the trailer.
        const auto sceneEnd =
            static_cast<std::uint64_t>(trailer.SceneOffset) + static_cast<std::uint64_t>(trailer.SceneLength);
        if (sceneEnd > dataSize) {
            fieldError("SceneLength", trailer.SceneLength,
                       "runs past the package data (SceneOffset " + std::to_string(trailer.SceneOffset) +
                           ", data ends at " + std::to_string(dataSize) + ")");
        }
    }
    // Only the start is checked here, because PhysicsLibraryLength counts decompressed bytes and
    // says nothing about where the stored section ends.
    if (trailer.hasPhysicsLibrary()) {
        checkOffset("PhysicsLibraryOffset", trailer.PhysicsLibraryOffset, dataSize);
    }
    if (trailer.hasFileTable()) checkOffset("FileTableOffset", trailer.FileTableOffset, dataSize);
}

}  // namespace kx::package
