#include "host/player_options.h"

#include <charconv>

namespace kx::host {
namespace {

bool parseFrameCount(const std::string& text, long& count) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, count);
    return error == std::errc() && rest == end && count > 0;
}

}  // namespace

ParsedOptions parsePlayerOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    PlayerOptions& options = parsed.options;
    options.arguments = arguments;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                parsed.error = argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--package") {
            if (!value(options.packagePath)) return parsed;
        } else if (argument == "--screenshot") {
            if (!value(options.screenshotPath)) return parsed;
        } else if (argument == "--frames") {
            if (!value(text)) return parsed;
            long count = 0;
            if (!parseFrameCount(text, count)) {
                parsed.error = "--frames needs a positive whole number, not \"" + text + "\"";
                return parsed;
            }
            options.frames = count;
        } else if (argument.starts_with('-')) {
            // Other plain words are left alone, as the player always ignored them.
            parsed.error = "unknown option \"" + argument + "\"";
            return parsed;
        }
    }
    return parsed;
}

std::string playerUsage(const std::string& program) {
    return "usage: " + program +
           " [LOG] [--package FILE] [--frames N] [--screenshot FILE.png] [--help]\n"
           "  LOG                  write the log file beside the package (any letter case)\n"
           "  --package FILE       run the package in FILE instead of the one appended to the player\n"
           "  --frames N           end the run after N presented frames\n"
           "  --screenshot FILE    save the last presented frame as a PNG file\n"
           "  --help               show this text\n";
}

}  // namespace kx::host
