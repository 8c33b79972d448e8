// A package file opened for reading: the player's own executable or a separate package file. Reads are
// positional, so several decompression streams and a fresh extraction can share one open file without
// fighting over a file position. Other readers and writers are not locked out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kx::package {

class PackageFile {
  public:
    // Throws PackageError when the file cannot be opened or is not a regular file.
    static std::shared_ptr<const PackageFile> open(const std::string& path);

    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`; fewer only at the end of the file. Throws PackageError on
    // an I/O error.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

  private:
    PackageFile(std::string path, int descriptor, std::uint64_t size);

    std::string path_;
    int descriptor_;
    std::uint64_t size_;
};

}  // namespace kx::package
