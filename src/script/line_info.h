// Source lines of compiled code, kept in attributes that loaders without use for them skip:
// every internal procedure carries "KX.LINES", a string of little-endian u32 pairs (code
// offset, source line) in rising offset order; the main procedure also carries "KX.FILE", the
// source file name. The compiler writes them; the runner and the player read them to put the
// place of a runtime error in front of its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/exec.h"

namespace kx::script {

inline constexpr const char* kLinesAttribute = "KX.LINES";
inline constexpr const char* kFileAttribute = "KX.FILE";

using LineTable = std::vector<std::pair<uint32_t, uint32_t>>;

std::string encodeLineTable(const LineTable& lines);
// Malformed data (a length that is not a multiple of 8) gives an empty table.
LineTable decodeLineTable(std::string_view data);
// The line of the code at `offset`: the entry with the largest offset not above it; 0 if none.
uint32_t lineAt(const LineTable& lines, uint32_t offset);

// "file:line: " for the executer's last error, "file: " when the procedure has no line for that
// position, or "" when the script carries no line information.
std::string errorPlace(const TPSExec& exec);
// The same for an error at `position` in procedure `procNo` (one an event procedure raised, which
// the executer no longer holds as its last error).
std::string errorPlace(const TPSExec& exec, uint32_t procNo, uint32_t position);

}  // namespace kx::script
