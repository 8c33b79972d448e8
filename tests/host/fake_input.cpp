/*
 * Drives another X client's windows through one display connection held for the object's lifetime.
 * Pointer, key and button calls queue an XTest request and then XSync, so the server has processed
 * it before the call returns; a tap or click is a press followed by a release. Closing goes
 * another way: a title search down the window tree, then a client message to the window found.
 */
#include "fake_input.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kx::host::testing {

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

void FakeInput::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void FakeInput::pointerToScreenCentre() {
    Screen* screen = DefaultScreenOfDisplay(display_);
    movePointer(WidthOfScreen(screen) / 2, HeightOfScreen(screen) / 2);
}

void FakeInput::key(KeySymbol key, bool down) {
    KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void FakeInput::tap(KeySymbol keySym) {
    key(keySym, true);
    key(keySym, false);
}

void FakeInput::button(unsigned int button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void FakeInput::click(unsigned int buttonNumber) {
    button(buttonNumber, true);
    button(buttonNumber, false);
}

// Depth first: a child's own title is compared before its subtree is searched, and the first match
// ends the loop at each level. 0 means no match or a failed query.
XWindow FakeInput::findWindow(XWindow parent, const std::string& title) {
    Window root = 0, ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &ignored, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (found == 0) found = findWindow(children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool FakeInput::requestClose(const std::string& title) {
    Window window = findWindow(DefaultRootWindow(display_), title);
    if (window == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // Format 32 selects data.l, whose items are C longs even where long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
    return true;
}

}  // namespace kx::host::testing
