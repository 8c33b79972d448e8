// Where in the source the last error of a run happened, read from the line information that
// the compiler stores in the compiled file. The runner and the player put it in front of
// runtime error texts.
#pragma once

#include <string>

#include "script/exec.h"

namespace kx::compiler {

// "file:line: " for the executer's last error, "file: " when the procedure has no line for that
// position, or "" when the script carries no line information.
std::string errorPlace(const script::TPSExec& exec);

}  // namespace kx::compiler
