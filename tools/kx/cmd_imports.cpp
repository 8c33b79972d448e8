// kx imports: prints the Pascal declarations of every native the player registers.
#include <cstdio>
#include <string>
#include <string_view>

#include "command.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/imports_printer.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"

#if defined(KX_HAVE_host) && __has_include("host/subsystems.h")
#include "host/subsystems.h"
#define KX_IMPORTS_FROM_PLAYER 1
#endif

namespace {

// Every registration of the player, in its order (the built-in library alone when the player's
// host library is not part of the build).
void registerEverything(kx::script::Registry& registry) {
#ifdef KX_IMPORTS_FROM_PLAYER
    kx::host::registerSubsystems(registry);
#else
    kx::script::registerBuiltins(registry);
#endif
}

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
    kx::script::Registry registry;
    registerEverything(registry);
    if (check) {
        const auto problems = kx::script::declarationProblems(registry);
        for (const std::string& problem : problems)
            std::fprintf(stderr, "kx imports: %s\n", problem.c_str());
        return problems.empty() ? 0 : 1;
    }
    const std::string text = kx::script::formatImports(registry);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

KX_COMMAND(imports, "kx imports [--check]",
           "print the Pascal declarations of every registered native (--check: verify them)", run);
