// The engine's per-instruction hook: keeps the window responsive while a script runs.
//
// It is called before every instruction, so it must cost next to nothing. It reads the clock only
// every kCallsPerClockRead calls and processes window messages only when about a millisecond has
// passed since the last time.
#pragma once

#include "host/application.h"
#include "script/exec.h"

#include <cstdint>

namespace kx::host {

class MessagePumpHook {
  public:
    static constexpr std::uint32_t kCallsPerClockRead = 64;
    static constexpr std::int64_t kPumpIntervalNs = 1'000'000;

    explicit MessagePumpHook(Application& application) : application_(application) {}

    void install(script::TPSExec& engine) { engine.setRunLineHook(&MessagePumpHook::call, this); }

    // The common path, a countdown, is inline; the clock is read out of line.
    static void call(script::TPSExec&, void* self) {
        auto* hook = static_cast<MessagePumpHook*>(self);
        if (--hook->countdown_ == 0) hook->pumpIfDue();
    }

  private:
    void pumpIfDue();

    Application& application_;
    std::uint32_t countdown_ = kCallsPerClockRead;
    std::int64_t lastPump_ = 0;
};

}  // namespace kx::host
