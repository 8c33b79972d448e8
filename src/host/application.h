// The application object: the message pump, the interval timer, activation and the loop that
// runs until the player decides to end.
//
// Everything runs on the main thread. Events run as nested calls inside whatever processes
// messages (the per-instruction hook, PROCESSMESSAGES, DELAY), as on the original platform.
#pragma once

#include "host/form_gl.h"
#include "host/interval_timer.h"

#include <cstdint>
#include <exception>
#include <functional>

namespace kx::host {

class Application {
  public:
    explicit Application(TformGL& form);

    TformGL& form() { return form_; }
    IntervalTimer& timer() { return timer_; }

    // Handles every pending window event, then polls the timer. An exception that escapes an
    // event handler goes to the exception handler and the pump carries on.
    void processMessages();
    // How many times messages were processed so far (by anyone).
    std::uint64_t pumpCount() const { return pumpCount_; }

    // Shows the window and runs the loop until quit(). Without a window manager no focus event may
    // ever come, so the first pass of the loop over the shown window counts as the first
    // activation. Returns the code given to quit().
    int run();
    void quit(int exitCode);
    bool quitRequested() const { return quitRequested_; }

    // TERMINATE only marks the application; the running script is not interrupted.
    void terminate() { terminated_ = true; }
    bool terminated() const { return terminated_; }

    bool active() const { return active_; }

    std::function<void()>& onActivate() { return onActivate_; }
    std::function<void()>& onDeactivate() { return onDeactivate_; }
    std::function<void(std::exception_ptr)>& onException() { return onException_; }
    // Called at the end of every processMessages (the sound manager keeps its streams fed there).
    std::function<void()>& afterPump() { return afterPump_; }

  private:
    void dispatch(const SDL_Event& event);
    // Runs `action`; an exception escaping it goes to the exception handler when there is one.
    void guarded(const std::function<void()>& action);
    void activate();
    void deactivate();

    TformGL& form_;
    IntervalTimer timer_;
    std::uint64_t pumpCount_ = 0;
    bool active_ = false;
    bool terminated_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    std::function<void()> onActivate_;
    std::function<void()> onDeactivate_;
    std::function<void(std::exception_ptr)> onException_;
    std::function<void()> afterPump_;
};

}  // namespace kx::host
