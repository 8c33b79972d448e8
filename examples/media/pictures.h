// Procedural pictures for the examples: surface textures and a lens-flare glow as PNG files, and the
// six faces of a sky box as uncompressed 32-bit TGA files.
#pragma once

#include <string>

namespace kx::examples {

// Writes every picture into `folder`; false (with `error` set) when a file cannot be written.
bool writePictures(const std::string& folder, std::string& error);

}  // namespace kx::examples
