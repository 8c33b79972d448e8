// The files kx reads and writes for the user, checked before anything is done with them: an input
// must be a regular file of a size its kind can have (a folder, a device such as /dev/zero, a pipe
// or an oversized file is refused with a clear message instead of hanging or exhausting memory),
// and an output never replaces an input.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::tool {

// A problem with a file on the command line; the message names the file.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Script sources and compiled scripts are far smaller; media files and players far larger.
inline constexpr std::uint64_t kMaxScriptBytes = 64u << 20;
inline constexpr std::uint64_t kMaxPackagedFileBytes = 2047u << 20;  // package offsets are 32-bit

// The whole file; `what` names its kind in messages ("script", "media file").
std::string readInputFile(const std::string& path, std::string_view what, std::uint64_t limit);

// Whether both paths name one existing file (through links and other spellings).
bool sameFile(const std::string& a, const std::string& b);

// Text as a terminal can show it: printable ASCII as it is, every other byte as \xHH.
std::string escaped(std::string_view text);

}  // namespace kx::tool
