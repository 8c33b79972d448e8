// Times two commands against each other in interleaved pairs (A B, A B, ...), so that a change
// in the machine's load falls on both sides of a pair alike, and prints the median of the
// per-pair ratios A / B with its spread, and the median time of each side. The time of a run is
// the processor time (user and system) of the command and its children, which a busy shared
// machine disturbs less than the time on the wall.
//
//     paired_runs [--pairs N] [--label TEXT] -- COMMAND A... -- COMMAND B...
//
// Output, one line: LABEL ratio MEDIAN spread LOW..HIGH a MEDIAN_A b MEDIAN_B
// (LOW and HIGH are the lower and upper quartiles of the ratios; times in seconds). The
// commands' standard output is discarded; a command that fails ends the program with status 1.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Command = std::vector<char*>;

// Runs the command to its end; answers its processor seconds, or a negative value on failure.
double timedRun(const Command& command) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execvp(command[0], command.data());
        std::perror(command[0]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The value at fraction q (0..1) of the sorted values, interpolated between neighbours.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    double at = q * static_cast<double>(values.size() - 1);
    auto low = static_cast<std::size_t>(at);
    std::size_t high = std::min(low + 1, values.size() - 1);
    double weight = at - static_cast<double>(low);
    return values[low] * (1 - weight) + values[high] * weight;
}

int usage() {
    std::fprintf(stderr, "usage: paired_runs [--pairs N] [--label TEXT] -- COMMAND A... -- COMMAND B...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 7;
    std::string label = "pair";
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
            pairs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--label") == 0 && i + 1 < argc) {
            label = argv[++i];
        } else {
            return usage();
        }
    }
    Command commands[2];
    for (Command& command : commands) {
        if (i >= argc || std::strcmp(argv[i], "--") != 0) return usage();
        for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
            command.push_back(argv[i]);
        if (command.empty()) return usage();
        command.push_back(nullptr);
    }
    if (pairs < 1) return usage();

    std::vector<double> times[2], ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double t[2];
        for (int side = 0; side < 2; ++side) {
            t[side] = timedRun(commands[side]);
            if (t[side] < 0) {
                std::fprintf(stderr, "%s: command %c failed\n", label.c_str(), side == 0 ? 'A' : 'B');
                return 1;
            }
            times[side].push_back(t[side]);
        }
        ratios.push_back(t[1] > 0 ? t[0] / t[1] : 0);
    }
    std::printf("%s ratio %.2f spread %.2f..%.2f a %.4f b %.4f\n", label.c_str(), quantile(ratios, 0.5),
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(times[0], 0.5),
                quantile(times[1], 0.5));
    return 0;
}
