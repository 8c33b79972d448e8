#include "host/application.h"

namespace kx::host {

Application::Application(TformGL& form) : form_(form) {
    // The window's close button is a request the script may refuse (OnFormCloseQuery), so SDL must
    // not turn it into a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
}

void Application::processMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        try {
            dispatch(event);
        } catch (...) {
            if (!onException_) throw;
            onException_(std::current_exception());
        }
    }
    try {
        timer_.poll();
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
    if (onActivate_) onActivate_();
}

void Application::deactivate() {
    if (!active_) return;
    active_ = false;
    if (onDeactivate_) onDeactivate_();
}

int Application::run() {
    form_.show();
    processMessages();
    if (!active_ && !quitRequested_) activate();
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
