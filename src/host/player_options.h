// The player's command line: the word LOG (any case, any position, passed on to the log
// switch), and the options for Linux use beside it. An option's value is never a word: in
// "--screenshot log" the word "log" names the picture and switches nothing on.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::host {

struct PlayerOptions {
    std::vector<std::string> words;      // the plain words of the command line (LOG among them)
    std::string packagePath;             // --package FILE; empty: the player's own file
    std::optional<long> frames;          // --frames N: stop after N presented frames
    std::string screenshotPath;          // --screenshot FILE.png: the last presented frame
    std::optional<double> timeout;       // --timeout SECONDS: stop a run that takes longer
    bool help = false;
};

struct ParsedOptions {
    PlayerOptions options;
    std::string error;  // empty when the command line is valid
};

ParsedOptions parsePlayerOptions(const std::vector<std::string>& arguments);

std::string playerUsage(const std::string& program);

}  // namespace kx::host
