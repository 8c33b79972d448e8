// A package opened for reading: its trailer and file table, validated against the file, and the
// sections it locates. The file stays open from OpenPackage until close(), which the start-up sequence
// calls once it has read the scene and the script; extraction afterwards opens the file afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/package_file.h"
#include "package/package_file_table.h"
#include "package/package_stream.h"
#include "package/package_trailer.h"

namespace kx::package {

class Package {
  public:
    const std::string& path() const { return path_; }
    std::uint64_t fileSize() const { return fileSize_; }
    // Bytes in front of the trailer; every section lies in them.
    std::uint64_t dataSize() const { return fileSize_ - kTrailerSize; }
    const PackageTrailer& trailer() const { return trailer_; }
    const std::vector<FileRecord>& fileTable() const { return fileTable_; }
    // File-table lookup without regard to letter case; nullptr when the table has no such name.
    const FileRecord* findFile(std::string_view name) const { return findFileRecord(fileTable_, name); }

    // Exactly `length` decompressed bytes of the section at `offset`. `label` names the section in
    // messages.
    std::string ReadSection(std::int32_t offset, std::int32_t length, std::string label = "section") const;
    std::string readScript() const {
        return ReadSection(trailer_.ScriptOffset, trailer_.ScriptLength, "script section");
    }
    // A stream over the section at `offset` (the scene loader reads its own records from it).
    DecompressionStream OpenSectionStream(std::int32_t offset, std::string label = "section") const;
    // Writes exactly `length` decompressed bytes of the section at `offset` to a new file at `path`.
    // An existing file there is left unchanged (returns false). The file appears complete or not at
    // all: it is written under a temporary name and linked into place at the end.
    bool extractSection(std::int32_t offset, std::int32_t length, const std::string& path,
                        std::string label = "section") const;

    void close() { file_.reset(); }

  private:
    friend Package OpenPackage(const std::string& path);

    std::shared_ptr<const PackageFile> file() const;
    void checkOffset(std::int32_t offset, const std::string& label) const;

    std::string path_;
    std::uint64_t fileSize_ = 0;
    std::shared_ptr<const PackageFile> file_;
    PackageTrailer trailer_;
    std::vector<FileRecord> fileTable_;
};

// The trailer as stored, unchecked; nothing when the file is too small to hold one.
std::optional<PackageTrailer> readTrailer(const PackageFile& file);

// Opens the package file at `path` (the player's own executable or a separate package file), reads and
// validates the trailer and, when FileCount > 0, the file table. Throws PackageError with a message
// that names the file and the first problem.
Package OpenPackage(const std::string& path);

}  // namespace kx::package
