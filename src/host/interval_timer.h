// The application's one interval timer (defaults: enabled, 1,000 ms).
//
// There is no thread: the message pump polls it, so it fires only while window messages are
// processed, only while it is enabled with an interval above 0 and a handler, and at most once
// per poll however late the poll comes (timer messages coalesce).
#pragma once

#include <cstdint>
#include <functional>

namespace kx::host {

class IntervalTimer {
  public:
    explicit IntervalTimer(std::int64_t (*clock)() = nullptr);

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setInterval(std::int32_t milliseconds);
    std::int32_t interval() const { return interval_; }
    void setHandler(std::function<void()> handler);
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // Fires the handler when the interval has passed since the timer was (re)started or last fired.
    void poll();

  private:
    void restart();
    bool running() const { return enabled_ && interval_ > 0 && handler_; }

    std::int64_t (*clock_)();
    bool enabled_ = true;
    std::int32_t interval_ = 1000;
    std::function<void()> handler_;
    std::int64_t due_ = 0;
    bool firing_ = false;
};

}  // namespace kx::host
