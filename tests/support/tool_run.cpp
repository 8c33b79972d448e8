/*
 * Builds one shell command line around the kx executable, runs it through a pipe and returns its
 * collected output with its exit status.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace kx::testing {

std::string kxPath() {
    return KX_TOOL_PATH;
}

ToolResult runKx(const std::string& arguments, const std::string& folder, int timeoutSeconds) {
    std::string command = "'" + kxPath() + "' " + arguments + " 2>&1";
    // The prefix goes on before the cd below, so timeout wraps kx alone; cd is a shell builtin.
    if (timeoutSeconds > 0) command = "timeout " + std::to_string(timeoutSeconds) + " " + command;
    if (!folder.empty()) command = "cd '" + folder + "' && " + command;
    ToolResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kx::testing
