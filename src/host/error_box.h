// The player's error message: always on standard error, and in a box titled "Error" when the run
// is attended. A box under Xvfb or in an unattended run (--frames) would block until clicked, so
// those runs only write the text.
#pragma once

#include <stdexcept>
#include <string>

namespace kx::host {

// Off by default, so tests and tools never block; the player turns it on for attended runs
// with a display.
void allowMessageBoxes(bool allowed);
bool messageBoxesAllowed();

// `place` ("file:line: " of a script error) goes only to standard error, the box shows the text.
void showErrorBox(const std::string& text, const std::string& place = {});

// A start-up failure of the window or its OpenGL context; what() is the text for the box.
class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kx::host
