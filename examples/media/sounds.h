// Short sound effects for the examples, synthesised and written as 16-bit mono WAV files.
#pragma once

#include <string>

namespace kx::examples {

bool writeSounds(const std::string& folder, std::string& error);

}  // namespace kx::examples
