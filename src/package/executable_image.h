// The executable image in front of an appended package: how many bytes of the player's own file the
// program itself takes (an ELF file ends with its section headers, or with the last of its sections
// and segments). Bytes beyond it are a package, sound or damaged; without any there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::package {

// The size of the 64-bit little-endian ELF image at the start of the file; nothing when the file
// cannot be read or holds no such image.
std::optional<std::uint64_t> executableImageSize(const std::string& path);

}  // namespace kx::package
