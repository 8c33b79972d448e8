// Builds packages: every section compressed on its own, laid out behind the player image in the order
// the player expects (script, scene, physics library, media files in table order, file table) and
// closed by the trailer. Used by `kx pack` and by tests that need packages of a given shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::package {

struct PackageMedia {
    std::string name;  // a plain file name, stored as given
    std::string bytes;
};

struct PackageContents {
    std::string script;  // the compiled script
    std::optional<std::string> scene;  // the scene section's content, compressed here
    std::optional<std::string> physicsLibrary;  // empty or absent: the package carries none
    std::vector<PackageMedia> media;
    // Instead of `scene`: a scene file as kx scene writes it, already one bzip2 stream, stored
    // unchanged as the scene section (the caller has checked it).
    std::optional<std::string> sceneFile{};
};

// One complete bzip2 stream of `bytes`, at the largest block size.
std::string compressSection(std::string_view bytes);

// The bytes to append to a player image of `imageSize` bytes (0 for a package kept in a file of its
// own). Throws PackageError for a media name that is not a plain file name, a name given twice (letter
// case ignored: the player could reach only the first) or a package that outgrows 32-bit offsets.
std::string buildPackage(const PackageContents& contents, std::uint64_t imageSize);

}  // namespace kx::package
