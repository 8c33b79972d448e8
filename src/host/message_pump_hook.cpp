#include "host/message_pump_hook.h"

#include "host/high_res_counter.h"

namespace kx::host {

void MessagePumpHook::pumpIfDue() {
    countdown_ = kCallsPerClockRead;
    std::int64_t now = readCounter();
    if (now - lastPump_ < kPumpIntervalNs) return;
    lastPump_ = now;
    application_.processMessages();
}

}  // namespace kx::host
