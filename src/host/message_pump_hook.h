// The engine's per-instruction hook: keeps the window responsive while a script runs.
//
// It is due before every instruction, so its common path must cost next to nothing: the hook names
// its flag to the engine, which reads it inline and calls the hook only while it is set (one load,
// no call, no store). A ticker thread raises the flag every millisecond; the hook then clears it
// and processes window messages on the main thread, unless messages were processed since the last
// tick anyway (by DELAY, PROCESSMESSAGES or the event being handled right now), so a short event
// procedure runs without nested events. The ticker touches nothing but the flag, so
// all window, script and OpenGL work stays on the main thread. (A countdown of calls in the hook,
// a store before every instruction, cost a compute-bound script about 15 %, and even an empty hook
// called every time costs about as much; the flag read inline costs about 3 %.)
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
