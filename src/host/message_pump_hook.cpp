/*
 * Raises a flag from a ticker thread and answers it by processing messages on the calling thread.
 */
#include "host/message_pump_hook.h"

namespace kx::host {

MessagePumpHook::MessagePumpHook(Application& application)
    : application_(application), ticker_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
              std::this_thread::sleep_for(kPumpInterval);
              due_.store(true, std::memory_order_relaxed);
          }
      }) {}

void MessagePumpHook::pump() {
    due_.store(false, std::memory_order_relaxed);
    if (application_.pumpCount() == seenPumps_) application_.processMessages();
    // Read again because processMessages may have advanced the count; a stale value would skip the
    // next pump.
    seenPumps_ = application_.pumpCount();
}

}  // namespace kx::host
