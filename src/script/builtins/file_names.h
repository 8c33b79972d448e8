// File names as scripts write them ("Data\Scores.txt"): backslashes become slashes, and when the
// exact path does not exist each component is matched without regard to letter case. A name
// whose folder part cannot be found comes back converted but otherwise unchanged, so the open
// call reports the failure.
#pragma once

#include <string>
#include <string_view>

namespace kx::script::builtins {

std::string resolveScriptPath(std::string_view name);

}  // namespace kx::script::builtins
