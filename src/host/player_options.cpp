/*
 * Turns the command line into a ParsedOptions in one pass from left to right, and builds the usage
 * text. An option that takes a value pulls the next argument out of the list, so that argument is
 * not looked at as an option or a word. The first mistake ends the pass with a message in error;
 * options then holds just what was read before it, so a caller has to look at error first.
 */
#include "host/player_options.h"

#include <charconv>

namespace kx::host {
namespace {

// from_chars skips no blanks and takes no plus sign, and the whole text must be used up: "12"
// passes, while "12x", "+5", "0", "-3", an empty text and a number too large for long all fail.
bool parseFrameCount(const std::string& text, long& count) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, count);
    return error == std::errc() && rest == end && count > 0;
}

// A positive number of seconds, at most a year (a larger one only overflows clocks).
bool parseSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, seconds);
    // The limit is 31,622,400 seconds, which also turns away "inf"; "nan" fails because its
    // comparisons are false. Fractions and exponents pass: "1.5e1" gives 15.
    return error == std::errc() && rest == end && seconds > 0 && seconds <= 366.0 * 24 * 3600;
}

}  // namespace

ParsedOptions parsePlayerOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    PlayerOptions& options = parsed.options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i on to the value, so the loop's own step then goes past it. A value is taken even
        // when it looks like an option: "--package --help" sets packagePath to "--help".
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
        } else if (argument == "--timeout") {
            if (!value(text)) return parsed;
            double seconds = 0;
            if (!parseSeconds(text, seconds)) {
                parsed.error = "--timeout needs a positive number of seconds, not \"" + text + "\"";
                return parsed;
            }
            options.timeout = seconds;
        } else if (argument.starts_with('-')) {
            parsed.error = "unknown option \"" + argument + "\"";
            return parsed;
        } else {
            // Plain words other than LOG are left alone, as the player always ignored them.
            options.words.push_back(argument);
        }
    }
    return parsed;
}

std::string playerUsage(const std::string& program) {
    return "usage: " + program +
           " [LOG] [--package FILE] [--frames N] [--screenshot FILE.png] [--timeout SECONDS] [--help]\n"
           "  LOG                  write the log file beside the package (any letter case)\n"
           "  --package FILE       run the package in FILE instead of the one appended to the player\n"
           "  --frames N           end the run after N presented frames\n"
           "  --screenshot FILE    save the last presented frame as a PNG file\n"
           "  --timeout SECONDS    stop a run that takes longer (exit code 1)\n"
           "  --help               show this text\n";
}

}  // namespace kx::host
