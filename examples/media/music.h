// A short looping tune for the examples, written as a standard MIDI file (format 0).
#pragma once

#include <string>

namespace kx::examples {

bool writeMusic(const std::string& folder, std::string& error);

}  // namespace kx::examples
