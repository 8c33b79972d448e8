/*
 * Keeps a single due time in clock nanoseconds and compares it with the clock on each poll.
 * Changing the state, interval or handler starts a full interval again.
 */
#include "host/interval_timer.h"

#include "host/high_res_counter.h"

namespace kx::host {

IntervalTimer::IntervalTimer(std::int64_t (*clock)()) : clock_(clock != nullptr ? clock : readCounter) {
    restart();
}

void IntervalTimer::restart() {
    due_ = clock_() + static_cast<std::int64_t>(interval_) * 1'000'000;
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
}

void IntervalTimer::setInterval(std::int32_t milliseconds) {
    interval_ = milliseconds;
    restart();
}

void IntervalTimer::setHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    restart();
}

void IntervalTimer::poll() {
    // A handler that processes messages itself must not be re-entered by its own timer.
    if (!running() || firing_) return;
    std::int64_t now = clock_();
    if (now < due_) return;
    // Counted from now, so missed intervals are dropped: due at 5.0 s and polled at 7.3 s, a 1,000
    // ms timer is next due at 8.3 s.
    due_ = now + static_cast<std::int64_t>(interval_) * 1'000'000;
    firing_ = true;
    std::function<void()> handler = handler_;  // the handler may replace itself
    try {
        handler();
    } catch (...) {
        firing_ = false;
        throw;
    }
    firing_ = false;
}

}  // namespace kx::host
