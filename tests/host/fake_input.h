// Input for the player under the test display, sent as real X events: keys and pointer moves
// through XTest, and the window manager's close request.
#pragma once

#include <string>

struct _XDisplay;

namespace kx::host::testing {

// X11 types, without pulling Xlib's macros into test files.
using KeySymbol = unsigned long;
using XWindow = unsigned long;

class FakeInput {
  public:
    FakeInput();  // needs DISPLAY (ensureDisplay)
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Keyboard events go to the window under the pointer when no window manager sets a focus.
    void movePointer(int x, int y);
    void pointerToScreenCentre();
    void key(KeySymbol key, bool down);
    void tap(KeySymbol key);
    // Button 1 left, 2 middle, 3 right; 4 and 5 are the wheel turned up and down.
    void button(unsigned int button, bool down);
    void click(unsigned int button);

    // Asks the top-level window with that title to close, as a window manager's close button
    // does; false when there is no such window.
    bool requestClose(const std::string& title);

  private:
    XWindow findWindow(XWindow parent, const std::string& title);

    _XDisplay* display_ = nullptr;
};

}  // namespace kx::host::testing
