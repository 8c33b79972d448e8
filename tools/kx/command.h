// Subcommands of the `kx` tool. Each lives in its own cmd_<name>.cpp and registers itself
// with KX_COMMAND, so adding a command never touches the dispatcher.
#pragma once

#include <string_view>

namespace kx::tool {

using CommandFn = int (*)(int argc, char** argv);

// The exit code of every command whose script does not compile (compile, run, pack, play).
inline constexpr int kExitCompileError = 2;

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    CommandFn run;
};

// Adds a command to the table; returns true so it can initialise a static.
bool registerCommand(const Command& command);

}  // namespace kx::tool

#define KX_COMMAND(name, usage, summary, fn) \
    static const bool kx_command_registered_##name = ::kx::tool::registerCommand({#name, usage, summary, fn})
