// The high-resolution counter behind frame times, the stopwatch and DELAY: a monotonic clock in
// nanosecond ticks.
#pragma once

#include <cstdint>
#include <ctime>

namespace kx::host {

constexpr std::int64_t kCounterFrequency = 1'000'000'000;

inline std::int64_t readCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kCounterFrequency + now.tv_nsec;
}

}  // namespace kx::host
