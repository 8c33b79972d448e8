// A full check of a package, as `kx inspect` reports it: the trailer and file table validated against
// the file, and every section decompressed to its end and compared with the length the package states.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/package_file_table.h"
#include "package/package_trailer.h"

namespace kx::package {

struct SectionReport {
    std::string name;  // "script", "scene", "physics library", "file table" or a media file name
    std::int32_t offset = 0;
    std::uint64_t storedBytes = 0;  // compressed bytes of the section
    std::uint64_t length = 0;       // decompressed bytes
};

struct PackageInspection {
    std::uint64_t fileSize = 0;
    std::optional<PackageTrailer> trailer;  // as read, even when it is invalid
    std::vector<FileRecord> fileTable;
    std::vector<SectionReport> sections;  // those checked before the first problem
    std::string problem;                  // the first problem found; empty for a sound package

    bool sound() const { return problem.empty(); }
};

// Never throws for a bad package: every problem ends up in `problem`.
PackageInspection inspectPackage(const std::string& path);

}  // namespace kx::package
