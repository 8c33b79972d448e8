// File names as scripts and scene files write them ("Textures\Wood.bmp"), on a case-sensitive file
// system: backslashes become slashes, and when the exact path does not exist each component is
// matched without regard to letter case (ASCII and Windows-1252 letters). A name whose folder part
// cannot be found comes back converted but otherwise unchanged, so the open call reports the failure.
#pragma once

#include <string>
#include <string_view>

namespace kx::core {

std::string resolveFileName(std::string_view name);

}  // namespace kx::core
