// The fixed 32-byte trailer at the very end of a package file: eight little-endian signed 32-bit
// fields that locate every section. It carries no signature, so the only defence against a file that
// is not a package, or a damaged one, is checking every field against the file it came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::package {

inline constexpr std::size_t kTrailerSize = 32;
// Far more media files than any application carries; a larger count is damage, not content.
inline constexpr std::int32_t kMaxFileCount = 65536;

struct PackageTrailer {
    std::int32_t FileTableOffset = 0;
    std::int32_t FileCount = 0;  // 0: no file table (a negative count is refused)
    std::int32_t ScriptOffset = 0;
    std::int32_t SceneOffset = 0;
    std::int32_t PhysicsLibraryOffset = 0;
    std::int32_t ScriptLength = 0;          // decompressed bytes
    std::int32_t SceneLength = 0;           // stored (compressed) bytes; only a presence flag
    std::int32_t PhysicsLibraryLength = 0;  // decompressed bytes; 0: no physics library

    bool hasFileTable() const { return FileCount > 0; }
    bool hasScene() const { return SceneLength > 0; }
    bool hasPhysicsLibrary() const { return PhysicsLibraryLength > 0; }
};

PackageTrailer decodeTrailer(const std::array<std::uint8_t, kTrailerSize>& bytes);
std::array<std::uint8_t, kTrailerSize> encodeTrailer(const PackageTrailer& trailer);

// Whether a section may start at `offset` when the data in front of the trailer has `dataSize` bytes.
bool offsetInData(std::int32_t offset, std::uint64_t dataSize);
// The one wording for an offset that fails offsetInData; `what` names the field.
std::string offsetOutsideData(std::string_view what, std::int32_t offset, std::uint64_t dataSize);

// Throws PackageError naming the first field that does not fit a file of `fileSize` bytes: an offset
// outside the data in front of the trailer, a negative length, a scene running past the data, or a
// negative or absurd file count.
void validateTrailer(const PackageTrailer& trailer, std::uint64_t fileSize);

}  // namespace kx::package
