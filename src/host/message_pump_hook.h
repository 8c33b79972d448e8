// The engine's per-instruction hook: keeps the window responsive while a script runs.
//
// Its common path must cost next to nothing: the hook names its flag to the engine, which then
// looks at the flag only at safe points (after calls, returns and jumps back, so no run of code
// lasts long without a look) and calls the hook there while it is set. A ticker thread raises the
// flag every millisecond; the hook then clears it and processes window messages on the main
// thread, unless messages were processed since the last tick anyway (by DELAY, PROCESSMESSAGES or
// the event being handled right now), so a short event procedure runs without nested events. The
// ticker touches nothing but the flag, so all window, script and OpenGL work stays on the main
// thread. (bench/player measures the hook against the same run without it.)
#pragma once

#include "host/application.h"
#include "script/exec.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kx::host {

class MessagePumpHook {
  public:
    static constexpr std::chrono::milliseconds kPumpInterval{1};

    explicit MessagePumpHook(Application& application);
    MessagePumpHook(const MessagePumpHook&) = delete;
    MessagePumpHook& operator=(const MessagePumpHook&) = delete;

    void install(script::TPSExec& engine) { engine.setRunLineHook(&MessagePumpHook::call, this, &due_); }

    static void call(script::TPSExec&, void* self) {
        auto* hook = static_cast<MessagePumpHook*>(self);
        if (hook->due_.load(std::memory_order_relaxed)) hook->pump();
    }

  private:
    void pump();

    Application& application_;
    std::uint64_t seenPumps_ = 0;
    std::atomic<bool> due_{false};
    std::jthread ticker_;  // last: stopped and joined before the flag goes
};

}  // namespace kx::host
