// kx imports: prints the Pascal declarations of every native the player registers.
#include <cstdio>
#include <string>
#include <string_view>

#include "command.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/imports_printer.h"
#include "player_names.h"
#include "script/bridge/registry.h"

namespace {

int run(int argc, char** argv) {
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--check") {
            check = true;
        } else {
            std::fprintf(stderr, "kx imports: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Both modes work on a registry filled by registerPlayerNames, the same call kx play makes
    // before it compiles a script, so the declarations printed here match what that command
    // compiles against.
    kx::script::Registry registry;
    kx::tool::registerPlayerNames(registry);
    // With --check no declarations are printed: each problem goes to stderr, and the exit code is
    // 1 if there was at least one, so a build script can test it.
    if (check) {
        const auto problems = kx::script::declarationProblems(registry);
        for (const std::string& problem : problems)
            std::fprintf(stderr, "kx imports: %s\n", problem.c_str());
        return problems.empty() ? 0 : 1;
    }
    const std::string text = kx::script::formatImports(registry);
    // Written by length and not as a format string, so a percent sign in a declaration comes out
    // unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

KX_COMMAND(imports, "kx imports [--check]",
           "print the Pascal declarations of every registered native (--check: verify them)", run);
