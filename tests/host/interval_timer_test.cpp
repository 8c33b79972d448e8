/*
 * Drives the interval timer with a clock the tests move by hand, so no test sleeps or depends on
 * machine speed. The timer has no thread here: a tick can only happen inside poll(), once the fake
 * time has reached the interval.
 */
#include "host/interval_timer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx::host {
namespace {

std::int64_t fakeNow = 0;
std::int64_t fakeClock() {
    return fakeNow;
}
// The fake clock counts nanoseconds, so 100 * kMs is 100 milliseconds.
constexpr std::int64_t kMs = 1'000'000;

TEST(IntervalTimerTest, FiresOnlyWhileEnabledWithAHandlerAndAnInterval) {
    fakeNow = 0;
    IntervalTimer timer(fakeClock);
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000);
    int ticks = 0;
    timer.poll();
    fakeNow = 2000 * kMs;
    timer.poll();  // no handler yet
    timer.setHandler([&] { ++ticks; });
    timer.setInterval(100);
    // At 99 of 100 ms nothing may fire, although 2000 ms passed before the handler was set.
    fakeNow += 99 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 0);
    fakeNow += 1 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 1);
    fakeNow += 350 * kMs;  // late polls fire once, not once per missed interval
    timer.poll();
    EXPECT_EQ(ticks, 2);
    timer.setEnabled(false);
    fakeNow += 1000 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 2);
    timer.setEnabled(true);  // restarts the interval
    timer.poll();
    EXPECT_EQ(ticks, 2);
    fakeNow += 100 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 3);
    timer.setInterval(0);
    fakeNow += 1000 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 3);
}

TEST(IntervalTimerTest, HandlerThatPollsAgainIsNotReentered) {
    fakeNow = 0;
    IntervalTimer timer(fakeClock);
    timer.setInterval(10);
    int depth = 0, maxDepth = 0, ticks = 0;
    timer.setHandler([&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        // Moves time two intervals on, so the inner poll would be due if the timer allowed it.
        fakeNow += 20 * kMs;
        timer.poll();
        --depth;
    });
    fakeNow = 10 * kMs;
    timer.poll();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(maxDepth, 1);
}

}  // namespace
}  // namespace kx::host
