/*
 * Finds a named file and loads it whole into a string. read depends on locate for the path, so
 * both give the disk precedence over the package. Failures come back as nullopt, and read also
 * fills in a message.
 */
#include "core/asset_reader.h"

#include <sys/stat.h>

#include <fstream>

#include "core/file_names.h"

namespace kx::core {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes while a folder does not.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

}  // namespace

std::optional<std::string> AssetReader::locate(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    std::string path = resolveFileName(name);
    if (isRegularFile(path)) return path;
    if (packaged_) {
        path = packaged_(name);
        if (isRegularFile(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> AssetReader::read(std::string_view name, std::string& error,
                                             std::uint64_t maxBytes) const {
    const std::optional<std::string> path = locate(name);
    if (!path) {
        error = "cannot find " + quoted(name);
        return std::nullopt;
    }
    // Opening at the end lets tellg report the size before anything is allocated.
    std::ifstream file(*path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = "cannot open " + quoted(*path);
        return std::nullopt;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) {
        error = quoted(*path) + " is too large (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    // A file that has shrunk since it was measured fails here; an empty one succeeds with an empty
    // string.
    if (!file.read(bytes.data(), size)) {
        error = "cannot read " + quoted(*path);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace kx::core
