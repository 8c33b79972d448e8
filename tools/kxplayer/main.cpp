// kxplayer: runs the package appended to its own file, or the one named with --package.
#include "host/error_box.h"
#include "package/package.h"
#include "package/package_error.h"
#include "host/player_options.h"
#include "host/startup.h"
#include "host/subsystem_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

// The trailer has no signature: a file whose last bytes happen to pass its checks but name no script
// carries no package either.
bool ownFileCarriesPackage() {
    try {
        return kx::package::OpenPackage(kx::host::ownExecutablePath()).trailer().ScriptLength > 0;
    } catch (const kx::package::PackageError&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    kx::host::ParsedOptions parsed = kx::host::parsePlayerOptions(arguments);
    const kx::host::PlayerOptions& options = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kxplayer: %s\n%s", parsed.error.c_str(),
                     kx::host::playerUsage(argv[0]).c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kx::host::playerUsage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.packagePath.empty() && !ownFileCarriesPackage()) {
        std::fprintf(stderr, "kxplayer: no package appended to this player and no --package given\n%s",
                     kx::host::playerUsage(argv[0]).c_str());
        return kExitUsage;
    }
    // A box would block an unattended run until someone clicks it.
    const char* display = std::getenv("DISPLAY");
    kx::host::allowMessageBoxes(display != nullptr && *display != '\0' && !options.frames);
    return kx::host::runPlayer(options, kx::host::subsystemStartupHooks());
}
