// The kx tool as a user runs it from a shell: the built executable, what it prints on standard
// output and standard error together, and its exit status.
#pragma once

#include <string>

namespace kx::testing {

struct ToolResult {
    int status = -1;     // the exit status, or -1 when kx did not exit by itself
    std::string output;  // standard output and standard error
};

// The kx executable of this build.
std::string kxPath();

// Runs kx with `arguments` (shell words, quoted by the caller) in `folder`, or in the current
// folder when it is empty; with `timeoutSeconds` above 0 a run that takes longer is ended.
ToolResult runKx(const std::string& arguments, const std::string& folder = {}, int timeoutSeconds = 0);

}  // namespace kx::testing
