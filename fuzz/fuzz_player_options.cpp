// Reads arbitrary bytes as a player command line (arguments split at NUL bytes): parsing must end
// in options or a clear error, and no option's value ever counts as a word (the LOG switch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/log_file.h"
#include "host/player_options.h"
#include "package/work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const kx::host::ParsedOptions parsed = kx::host::parsePlayerOptions(arguments);
    if (!parsed.error.empty()) return 0;
    const kx::host::PlayerOptions& options = parsed.options;
    // Every word is an argument of its own that is no option; options and their values are none.
    std::size_t words = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--package" || argument == "--screenshot" || argument == "--frames" || argument == "--timeout") {
            ++i;
        } else if (!argument.starts_with('-')) {
            if (words >= options.words.size() || options.words[words] != argument) std::abort();
            ++words;
        }
    }
    if (words != options.words.size()) std::abort();
    if (options.frames && *options.frames <= 0) std::abort();
    if (options.timeout && !(*options.timeout > 0)) std::abort();
    const kx::package::PackageNames names = kx::package::packageNamesOf(options.packagePath);
    (void)kx::host::logFilePath(names);
    return 0;
}
