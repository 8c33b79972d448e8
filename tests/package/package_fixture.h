// Shared pieces of the package tests: a scratch folder that cleans up after itself, whole-file
// reads and writes, and packages built from given contents.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "package/package_trailer.h"
#include "package/package_writer.h"
#include "support/files.h"

namespace kx::package::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-package-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // The folder with a trailing '/', as the work folder functions expect it.
    std::string path() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

using kx::testing::readFile;
using kx::testing::writeFile;

inline bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// A compiled script needs only its signature for the container; the rest is payload.
inline std::string scriptBytes(const std::string& payload = "body of the script") {
    return "IFPS" + payload;
}

// A fake player image followed by the package of `contents`.
inline std::string packageBytes(const PackageContents& contents, const std::string& image =
                                                                     "\x7f"
                                                                     "ELF image") {
    return image + buildPackage(contents, image.size());
}

inline PackageContents fullContents() {
    PackageContents contents;
    contents.script = scriptBytes();
    contents.scene = std::string("scene records ") + std::string(1000, 's');
    contents.physicsLibrary = std::string("physics library ") + std::string(500, 'p');
    contents.media = {{"Music.ogg", "music bytes"}, {"hit.WAV", std::string(70000, 'h')}, {"empty", ""}};
    return contents;
}

inline PackageTrailer trailerOf(const std::string& package) {
    std::array<std::uint8_t, kTrailerSize> bytes{};
    std::copy(package.end() - kTrailerSize, package.end(), bytes.begin());
    return decodeTrailer(bytes);
}

// Replaces the trailer at the end of `package` with `trailer`.
inline std::string withTrailer(std::string package, const PackageTrailer& trailer) {
    const auto bytes = encodeTrailer(trailer);
    package.replace(package.size() - kTrailerSize, kTrailerSize, reinterpret_cast<const char*>(bytes.data()),
                    bytes.size());
    return package;
}

}  // namespace kx::package::testing
