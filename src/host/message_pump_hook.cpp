#include "host/message_pump_hook.h"

#include "host/high_res_counter.h"

namespace kx::host {

void MessagePumpHook::call(script::TPSExec&, void* self) {
    static_cast<MessagePumpHook*>(self)->maybePump();
}

void MessagePumpHook::maybePump() {
    if (--countdown_ != 0) return;
    countdown_ = kCallsPerClockRead;
    std::int64_t now = readCounter();
    if (now - lastPump_ < kPumpIntervalNs) return;
    lastPump_ = now;
    application_.processMessages();
}

}  // namespace kx::host
