// kxplayer: runs the package appended to its own file, or the one named with --package.
#include "host/error_box.h"
#include "host/log_file.h"
#include "host/player_options.h"
#include "host/startup.h"
#include "host/subsystem_hooks.h"
#include "package/executable_image.h"
#include "package/work_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

// Whether anything follows the program in its own file: a package, sound or damaged (the player
// then says what is wrong with it). A file that cannot be measured counts as carrying one, so the
// package check has the last word.
bool ownFileCarriesPackage(const std::string& path) {
    const auto image = kx::package::executableImageSize(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return !image || error || size > *image;
}

int usageError(const char* program, const std::string& problem) {
    std::fprintf(stderr, "kxplayer: %s\n%s", problem.c_str(), kx::host::playerUsage(program).c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    kx::host::ParsedOptions parsed = kx::host::parsePlayerOptions(arguments);
    kx::host::PlayerOptions& options = parsed.options;
    if (!parsed.error.empty()) return usageError(argv[0], parsed.error);
    if (options.help) {
        std::fputs(kx::host::playerUsage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.packagePath.empty()) {
        const std::string own = kx::host::ownExecutablePath();
        if (!ownFileCarriesPackage(own)) return usageError(argv[0], "no package appended to this player and no --package given");
        options.packagePath = own;
    }
    const bool logging = std::any_of(options.words.begin(), options.words.end(),
                                     [](const std::string& word) { return kx::host::isLogSwitch(word); });
    if (logging && kx::host::logFileIsPackage(kx::package::packageNamesOf(options.packagePath))) {
        return usageError(argv[0], "the log file " + kx::host::logFilePath(kx::package::packageNamesOf(options.packagePath)) +
                                       " would replace the package; give the package another name");
    }
    // A box would block an unattended run until someone clicks it.
    const char* display = std::getenv("DISPLAY");
    kx::host::allowMessageBoxes(display != nullptr && *display != '\0' && !options.frames && !options.timeout);
    return kx::host::runPlayer(options, kx::host::subsystemStartupHooks());
}
