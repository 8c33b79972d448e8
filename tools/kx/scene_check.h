// The check kx pack and kx play make before they store a scene file as the package's scene
// section: the file must be one complete bzip2 stream, with nothing behind it, whose content the
// player's loader accepts.
#pragma once

#include <string>

namespace kx::tool {

// Throws package::PackageError naming the file and what is wrong with it.
void checkStoredSceneFile(const std::string& path);

}  // namespace kx::tool
