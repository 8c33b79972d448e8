// kx: compile, run, pack, inspect and list the imports of player applications.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "command.h"

namespace kx::tool {
// command.h does not declare this function, so the declaration here must match the definition in
// command.cpp.
std::vector<Command>& commandTable();
}

namespace {

void printUsage(std::FILE* out) {
    // A copy is sorted, which leaves the shared table in registration order. That order depends on
    // static initialisation across source files, hence the sort for a steady listing.
    auto commands = kx::tool::commandTable();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::fprintf(out, "usage: kx COMMAND [ARGS...]   (kx COMMAND --help, kx --version)\n\ncommands:\n");
    for (const auto& command : commands) {
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                     static_cast<int>(command.summary.size()), command.summary.data());
        // The empty string padded to ten columns sets the usage right under the summary.
        std::fprintf(out, "  %-10s %.*s\n", "", static_cast<int>(command.usage.size()), command.usage.data());
    }
}

bool asksForHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "help" || asksForHelp(name)) {
        printUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("kx %s\n", KX_VERSION);
        return 0;
    }
    for (const auto& command : kx::tool::commandTable()) {
        if (command.name != name) continue;
        // "kx COMMAND --help" answers for every command alike, before the command reads anything.
        if (argc == 3 && asksForHelp(argv[2])) {
            std::printf("%.*s\n\nusage: %.*s\n", static_cast<int>(command.summary.size()), command.summary.data(),
                        static_cast<int>(command.usage.size()), command.usage.data());
            return 0;
        }
        // Drops the program name, so a command finds its own name in argv[0]: "kx run a.pas"
        // arrives as argc 2 with argv[1] "a.pas". A help flag accompanied by other arguments is
        // passed on too.
        return command.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "kx: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
