// The file table of a package: one 256-byte record per media file, naming the file and locating its
// compressed stream. Names end up as file names in the extraction folder, so a record is accepted only
// when its name is a plain file name: nothing in a package can point outside that folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::package {

inline constexpr std::size_t kFileRecordSize = 256;
inline constexpr std::size_t kMaxFileNameLength = 247;

struct FileRecord {
    std::string Name;         // as stored, in its own letter case
    std::int32_t Offset = 0;  // absolute offset of the file's compressed stream
    std::int32_t Length = 0;  // bytes after decompression
};

using FileRecordBytes = std::array<std::uint8_t, kFileRecordSize>;

// Why `name` cannot be a file name inside the extraction folder (empty, too long, a separator, "..",
// a NUL byte), or the empty string when it can.
// A name as messages show it: printable ASCII as it is, every other byte as \xHH, so a damaged
// table cannot put control characters on the user's terminal.
std::string printableName(std::string_view name);

std::string fileNameProblem(std::string_view name);

// Decodes record number `index` (0-based, for messages) and checks it against the `dataSize` bytes in
// front of the trailer; throws PackageError on a bad name length, name, offset or length.
FileRecord decodeFileRecord(const FileRecordBytes& bytes, std::size_t index, std::uint64_t dataSize);

// The record's bytes, the unused part of the name zero. Throws PackageError for a name that
// fileNameProblem refuses.
FileRecordBytes encodeFileRecord(const FileRecord& record);

// The first record whose name equals `name` when ASCII letters are compared without regard to case,
// or nullptr.
const FileRecord* findFileRecord(const std::vector<FileRecord>& table, std::string_view name);

}  // namespace kx::package
