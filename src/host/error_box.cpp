/*
 * Reports an error on standard error first and flushes it, so the text is already out while the
 * optional SDL box waits for a click.
 */
#include "host/error_box.h"

#include <SDL.h>

#include <cstdio>

namespace kx::host {
namespace {

// One flag for the whole process, reached through both functions below.
bool& allowedFlag() {
    static bool allowed = false;
    return allowed;
}

}  // namespace

void allowMessageBoxes(bool allowed) {
    allowedFlag() = allowed;
}

bool messageBoxesAllowed() {
    return allowedFlag();
}

void showErrorBox(const std::string& text, const std::string& place) {
    std::fprintf(stderr, "%sError: %s\n", place.c_str(), text.c_str());
    std::fflush(stderr);
    if (messageBoxesAllowed()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
}

}  // namespace kx::host
