// The files that scripts and scene files name (textures, meshes, fonts, sounds), found on disk or in
// the package. A name is first resolved on disk (see file_names.h); when no such file exists and the
// package carries a file of that name, the packaged copy is extracted and used. Engine code takes an
// AssetReader as an argument; a default-constructed one reads from disk only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kx::core {

class AssetReader {
  public:
    // The extracted path of the packaged file of that name, or empty when the package has none.
    using PackagedFile = std::function<std::string(std::string_view name)>;

    // Larger files are refused rather than read into memory.
    static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{1} << 30;

    AssetReader() = default;
    explicit AssetReader(PackagedFile packaged) : packaged_(std::move(packaged)) {}

    // A path of an existing regular file for `name`, or nothing.
    std::optional<std::string> locate(std::string_view name) const;

    // The whole file, or nothing with `error` set to a message naming the file and the reason
    // (missing, not a regular file, larger than maxBytes, unreadable).
    std::optional<std::string> read(std::string_view name, std::string& error,
                                    std::uint64_t maxBytes = kDefaultMaxBytes) const;

  private:
    PackagedFile packaged_;
};

}  // namespace kx::core
