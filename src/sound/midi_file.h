// The outer structure of a Standard MIDI File, checked before the synthesizer sees the data: a
// header chunk with a known format, at least one track and a time division, then chunks that each
// fit in the file. The events inside the tracks are left to the synthesizer's own reader.
#pragma once

#include <string>
#include <string_view>

namespace kx::sound {

// Whether the data starts like a MIDI file at all ("MThd").
bool looksLikeMidi(std::string_view bytes);

// Empty when the structure is sound, else what is wrong with it.
std::string checkMidiFile(std::string_view bytes);

}  // namespace kx::sound
