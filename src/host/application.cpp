#include "host/application.h"

namespace kx::host {

Application::Application(TformGL& form) : form_(form) {
    // The window's close button is a request the script may refuse (OnFormCloseQuery), so SDL must
    // not turn it into a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is also a click in it, as on the original platform.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

void Application::processMessages() {
    ++pumpCount_;
    SDL_Event event;
    // Once the player is ending, nothing is dispatched any more: the window may be on its way out.
    while (!quitRequested_ && SDL_PollEvent(&event))
        guarded([&] { dispatch(event); });
    if (!quitRequested_) guarded([this] { timer_.poll(); });
    if (afterPump_) afterPump_();
}

void Application::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        if (!onException_) throw;
        onException_(std::current_exception());
    }
}

void Application::dispatch(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        // An interrupt or termination signal: end as after an allowed close.
        if (form_.onClosed()) form_.onClosed()();
        return;
    }
    bool focusGained = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    bool focusLost = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    if (focusGained) activate();
    form_.dispatch(event);
    if (focusLost) deactivate();
}

void Application::activate() {
    if (active_) return;
    active_ = true;
    // A copy: the handler may replace itself (the starter does).
    std::function<void()> handler = onActivate_;
    if (handler) handler();
}

void Application::deactivate() {
    if (!active_) return;
    active_ = false;
    std::function<void()> handler = onDeactivate_;
    if (handler) handler();
}

int Application::run() {
    form_.show();
    processMessages();
    if (!active_ && !quitRequested_) guarded([this] { activate(); });
    while (!quitRequested_) {
        SDL_WaitEventTimeout(nullptr, 10);
        processMessages();
    }
    return exitCode_;
}

void Application::quit(int exitCode) {
    exitCode_ = exitCode;
    quitRequested_ = true;
}

}  // namespace kx::host
