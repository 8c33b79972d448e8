// A console reporter that also keeps each run's time, so a benchmark binary can print one
// "ratio ..." line per pair of runs (ours against a peer) after the usual table.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    enum class Clock { Cpu, Real };

    explicit RatioReporter(Clock clock)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times_[run.benchmark_name()] =
                clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    }

    // Prints "ratio LABEL = ours / peer" when both runs happened.
    void printRatio(const std::string& label, const std::string& ours, const std::string& peer) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(peer);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("ratio %s = %.2f\n", label.c_str(), a->second / b->second);
    }

  private:
    Clock clock_;
    std::map<std::string, double> times_;
};

// Runs the benchmarks named on the command line (all by default) through `reporter`.
inline bool runBenchmarks(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

}  // namespace kx::bench
