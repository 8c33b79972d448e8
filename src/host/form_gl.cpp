/*
 * Runs the main window on SDL: it creates the window and its OpenGL context, turns SDL events into
 * calls of the form's handlers, and converts between the outer bounds scripts use and the client
 * sizes SDL uses. create loads the library, settles a pixel format and ends in initGL.
 * recreateContext takes that same last step, so the hooks called there have to fill a fresh
 * context again. Input and window events enter at dispatch, and a size set through SDL comes back
 * as an event, on which sizeChanged adjusts the viewport.
 */
#include "host/form_gl.h"

#include "host/error_box.h"
#include "host/gl_entry_points.h"
#include "host/keyboard_text.h"
#include "host/virtual_keys.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kx::host {
namespace {

// createWindow and applyBorderStyle both ask here, so a window made with a style and one switched
// to it later agree on whether the frame can be dragged.
bool resizable(BorderStyle style) {
    return style == BorderStyle::Sizeable || style == BorderStyle::SizeToolWin;
}

// Numbers without a case, such as 0 or -2, get the arrow. setCursor handles -1, the hidden cursor,
// before it would come here.
SDL_SystemCursor systemCursorOf(std::int32_t cursor) {
    switch (cursor) {
        case -3:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case -4:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case -6:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case -7:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case -8:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case -9:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case -11:
            return SDL_SYSTEM_CURSOR_WAIT;
        case -18:
            return SDL_SYSTEM_CURSOR_NO;
        case -19:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        case -21:
            return SDL_SYSTEM_CURSOR_HAND;
        case -22:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

}  // namespace

// The context goes before its window, and the library is unloaded last because deleting the
// context still needs it. The tests let an object whose create stopped halfway be destroyed as
// well.
TformGL::~TformGL() {
    destroyContext();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (systemCursor_ != nullptr) SDL_FreeCursor(systemCursor_);
    if (libraryLoaded_) SDL_GL_UnloadLibrary();
}

void TformGL::create() {
    if (SDL_GL_LoadLibrary(nullptr) != 0) throw StartupError("could not load OpenGL DLLs");
    libraryLoaded_ = true;
    createWindow();
    initGL();
}

// Tries the pixel formats from the request down; the first window that can be made fixes the
// format for every later context.
void TformGL::createWindow() {
    // The window stays hidden until setVisible(true), so set-up happens out of sight.
    std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (resizable(borderStyle_)) flags |= SDL_WINDOW_RESIZABLE;
    if (borderStyle_ == BorderStyle::None) flags |= SDL_WINDOW_BORDERLESS;
    // Tells the two failures apart at the end: no candidate gave a window, or at least one did but
    // none gave a context.
    bool anyWindow = false;
    for (const PixelFormat& candidate : pixelFormatCandidates()) {
        // SDL reads the requested attributes while it creates the window, so they come first. A
        // window keeps its format, which is why one whose context fails is destroyed before the
        // next candidate is tried.
        requestPixelFormat(candidate);
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                                   kDefaultHeight, flags);
        if (window_ == nullptr) continue;
        anyWindow = true;
        context_ = SDL_GL_CreateContext(window_);
        if (context_ != nullptr) {
            chosenFormat_ = candidate;
            return;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    throw StartupError(!anyWindow ? "OpenGL:CreateRenderingContext:ChoosePixelFormat failed"
                                  : "OpenGL:CreateRenderingContext:wglCreateContext failed");
}

// On the first start createWindow has already made a context and this returns at once. After
// destroyContext it makes a new one for the same window, requesting the chosen format again.
void TformGL::createContext() {
    if (context_ != nullptr) return;
    if (chosenFormat_) requestPixelFormat(*chosenFormat_);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) throw StartupError("OpenGL:CreateRenderingContext:wglCreateContext failed");
}

void TformGL::destroyContext() {
    if (context_ == nullptr) return;
    // The context is released from the window before it is deleted. Clearing context_ afterwards
    // makes a second call harmless and tells paint and sizeChanged to leave GL alone.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

void TformGL::initGL() {
    createContext();
    // The order matters from here: entry points are looked up with the context current, and they
    // must be resolved before the capabilities are detected or any gl function is called.
    if (SDL_GL_MakeCurrent(window_, context_) != 0) throw StartupError("wglMakeCurrent failed");
    pixelFormat_ = describeCurrentPixelFormat();
    render::gl::resolveEntryPoints(lookUpGLProc);
    gl::detectCurrentCapabilities();
    if (hooks_.contextCreated) hooks_.contextCreated();
    // Filled beforehand, so a query that writes nothing leaves kMaxWindowExtent as the limit; zero
    // or negative answers are replaced by it too.
    GLint viewport[2] = {kMaxWindowExtent, kMaxWindowExtent};
    gl::glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    maxViewport_ = Size{viewport[0] > 0 ? viewport[0] : kMaxWindowExtent, viewport[1] > 0 ? viewport[1] : kMaxWindowExtent};
    // Recorded before the renderer starts, so a later size event carrying these same numbers is
    // dropped by sizeChanged.
    lastClientWidth_ = clientWidth();
    lastClientHeight_ = clientHeight();
    if (hooks_.startRenderer) {
        hooks_.startRenderer(lastClientWidth_, lastClientHeight_);
    } else {
        gl::glViewport(0, 0, lastClientWidth_, lastClientHeight_);
    }
    // Assets first: a body's list records its shaders' own lists and textures by name, so those
    // must already exist in this context when the bodies are compiled again. Dynamic textures
    // draw the bodies, so they come last.
    if (hooks_.recompileAssets) hooks_.recompileAssets();
    if (hooks_.rebuildObjects) hooks_.rebuildObjects();
    if (hooks_.redrawDynamicTextures) hooks_.redrawDynamicTextures();
    gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (hooks_.drawScene) hooks_.drawScene();
    swapBuffers();
}

void TformGL::recreateContext(const std::function<void()>& change, const std::function<void()>& pump) {
    // The change and the pump run without a context. Paint requests that arrive meanwhile do
    // nothing, and a new size is recorded without touching GL; initGL then reads the window's size
    // afresh and sets everything up for it.
    destroyContext();
    change();
    if (pump) pump();
    ++recreations_;
    initGL();
}

void TformGL::swapBuffers() {
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

void TformGL::paint() {
    if (!hooks_.drawScene || context_ == nullptr) return;
    hooks_.drawScene();
    swapBuffers();
}

// --- properties ---

std::int32_t TformGL::saturated(std::int64_t value) {
    // Clamped while still 64 bits wide, so the narrowing cannot wrap: 2147483647 plus borders of
    // 16 gives 2147483647, not a negative size.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

TformGL::Borders TformGL::borders() const {
    Borders b;
    // SDL takes the four results in the order top, left, bottom, right. On failure a new all-zero
    // value is returned instead of b.
    if (window_ == nullptr || SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        return {};  // no window manager: no decorations
    }
    return b;
}

bool TformGL::active() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void TformGL::applyBorderStyle() {
    SDL_SetWindowBordered(window_, borderStyle_ == BorderStyle::None ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(window_, resizable(borderStyle_) ? SDL_TRUE : SDL_FALSE);
}

void TformGL::setBorderStyle(BorderStyle style, const std::function<void()>& pump) {
    if (style == borderStyle_) return;  // the window is only rebuilt for a real change
    borderStyle_ = style;
    // Before the window exists the style is just stored; createWindow turns it into window flags.
    if (window_ == nullptr) return;
    recreateContext([this] { applyBorderStyle(); }, pump);
}

std::int32_t TformGL::clientWidth() const {
    int w = 0, h = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
    return w;
}

std::int32_t TformGL::clientHeight() const {
    int w = 0, h = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
    return h;
}

void TformGL::setClientWidth(std::int32_t width) {
    Borders b = borders();
    // setBounds takes outer sizes, so the borders are added here and taken off again there: a
    // client width of 800 with borders of 8 on both sides is passed as 816, which is also the
    // number onCanResize sees.
    setBounds(left(), top(), saturated(std::int64_t{width} + b.left + b.right), height());
}

void TformGL::setClientHeight(std::int32_t height) {
    Borders b = borders();
    setBounds(left(), top(), width(), saturated(std::int64_t{height} + b.top + b.bottom));
}

TformGL::Size TformGL::largestClientSize() const {
    // The display: a window a script makes larger than the screen it is on stops at the screen,
    // as the original platform's windows do.
    SDL_Rect display{0, 0, kMaxWindowExtent, kMaxWindowExtent};
    // Without a window or a readable display, kMaxWindowExtent stands in for the screen. The
    // smaller of screen and viewport limit then wins: a 1920-wide display with a viewport limit of
    // 16384 gives 1920, unless kMaxWindowExtent is lower still.
    const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : -1;
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) display = {0, 0, kMaxWindowExtent, kMaxWindowExtent};
    // The driver: a drawable larger than its viewport limit cannot be rendered to.
    return Size{std::clamp(std::min(display.w, maxViewport_.width), 1, kMaxWindowExtent),
                std::clamp(std::min(display.h, maxViewport_.height), 1, kMaxWindowExtent)};
}

TformGL::Size TformGL::clampedClientSize(std::int64_t width, std::int64_t height) const {
    const Size largest = largestClientSize();
    // The lower bound of 1 keeps a zero or negative size from reaching SDL. The arguments are
    // 64-bit so that callers can add or subtract borders without overflow before the value is
    // clamped.
    return Size{static_cast<int>(std::clamp<std::int64_t>(width, 1, largest.width)),
                static_cast<int>(std::clamp<std::int64_t>(height, 1, largest.height))};
}

bool TformGL::visible() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

void TformGL::setVisible(bool visible) {
    if (window_ == nullptr || visible == this->visible()) return;
    if (visible) {
        SDL_ShowWindow(window_);
    } else {
        SDL_HideWindow(window_);
    }
}

std::string TformGL::caption() const {
    return window_ != nullptr ? SDL_GetWindowTitle(window_) : "";
}

void TformGL::setCaption(const std::string& caption) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, caption.c_str());
}

void TformGL::setCursor(std::int32_t cursor) {
    // Keeps the number as requested, even if it is drawn as the arrow or no system cursor can be
    // made for it.
    cursor_ = cursor;
    SDL_ShowCursor(cursor == -1 ? SDL_DISABLE : SDL_ENABLE);
    if (cursor == -1) return;
    // The cursor in use must stay alive; the previous one is freed after the switch.
    SDL_Cursor* next = SDL_CreateSystemCursor(systemCursorOf(cursor));
    // On failure the cursor in use stays, and systemCursor_ still owns it.
    if (next == nullptr) return;
    SDL_SetCursor(next);
    if (systemCursor_ != nullptr) SDL_FreeCursor(systemCursor_);
    systemCursor_ = next;
}

std::int32_t TformGL::left() const {
    int x = 0, y = 0;
    if (window_ != nullptr) SDL_GetWindowPosition(window_, &x, &y);
    // SDL reports the corner of the client area, while scripts count from the outer frame: a
    // client area at x 108 with a left border of 8 gives 100.
    return x - borders().left;
}

std::int32_t TformGL::top() const {
    int x = 0, y = 0;
    if (window_ != nullptr) SDL_GetWindowPosition(window_, &x, &y);
    return y - borders().top;
}

std::int32_t TformGL::width() const {
    Borders b = borders();
    return clientWidth() + b.left + b.right;
}

std::int32_t TformGL::height() const {
    Borders b = borders();
    return clientHeight() + b.top + b.bottom;
}

// Sizes and positions reach the window system clamped: its coordinates are 16-bit, so a larger
// value would wrap around or end the process with a protocol error.
void TformGL::setBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    if (window_ == nullptr) return;
    // A pure move does not ask the handler. It gets the outer size by reference and may alter it;
    // if it refuses, the current size is kept but the move below still takes place.
    if (width != this->width() || height != this->height()) {
        bool resize = true;
        if (events_.onCanResize) events_.onCanResize(width, height, resize);
        if (!resize) {
            width = this->width();
            height = this->height();
        }
    }
    Borders b = borders();
    const auto place = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, -kMaxWindowExtent, kMaxWindowExtent));
    };
    SDL_SetWindowPosition(window_, place(std::int64_t{left} + b.left), place(std::int64_t{top} + b.top));
    // Back from outer to client size: 816 with two borders of 8 gives 800. A width of 10 would
    // give -6, and then the window keeps its size although it has already been moved.
    const std::int64_t clientW = std::int64_t{width} - b.left - b.right;
    const std::int64_t clientH = std::int64_t{height} - b.top - b.bottom;
    if (clientW <= 0 || clientH <= 0) return;
    const Size size = clampedClientSize(clientW, clientH);
    SDL_SetWindowSize(window_, size.width, size.height);
}

// --- actions ---

void TformGL::close() {
    bool canClose = true;
    if (events_.onCloseQuery) events_.onCloseQuery(canClose);
    if (!canClose) return;
    // Hide is the starting value, so with no handlers connected a close request goes through and
    // ends the application. If onCloseQuery refuses, onClose is not called.
    CloseAction action = CloseAction::Hide;
    if (events_.onClose) events_.onClose(action);
    // Any action but "none" on the main window ends the application.
    if (action != CloseAction::None && onClosed_) onClosed_();
}

void TformGL::setFocus() {
    if (window_ == nullptr) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

Point TformGL::clientToScreen(Point p) const {
    int x = 0, y = 0;
    if (window_ != nullptr) SDL_GetWindowPosition(window_, &x, &y);
    // The window position is already that of the client area, so no border enters: (10, 20) in a
    // window at (100, 50) becomes (110, 70), and screenToClient reverses it.
    return {p.x + x, p.y + y};
}

Point TformGL::screenToClient(Point p) const {
    int x = 0, y = 0;
    if (window_ != nullptr) SDL_GetWindowPosition(window_, &x, &y);
    return {p.x - x, p.y - y};
}

// --- events ---

ShiftState TformGL::shiftState(bool doubleClick) const {
    // Reads SDL's current key and button state, not one stored with an event; dispatchMouseButton
    // therefore corrects the bit of its own button. Shift with the left button held gives 1 + 8 =
    // 9.
    SDL_Keymod mods = SDL_GetModState();
    std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    ShiftState state = 0;
    if (mods & KMOD_SHIFT) state |= shift::kShift;
    if (mods & KMOD_ALT) state |= shift::kAlt;
    if (mods & KMOD_CTRL) state |= shift::kCtrl;
    if (buttons & SDL_BUTTON_LMASK) state |= shift::kLeft;
    if (buttons & SDL_BUTTON_RMASK) state |= shift::kRight;
    if (buttons & SDL_BUTTON_MMASK) state |= shift::kMiddle;
    if (doubleClick) state |= shift::kDouble;
    return state;
}

void TformGL::dispatch(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            // Handled ahead of the enabled_ test, so a disabled window still repaints, follows its
            // size and can be closed.
            dispatchWindowEvent(event.window);
            return;
        default:
            break;
    }
    if (!enabled_) return;  // a disabled window takes no input
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            dispatchKey(event.key);
            break;
        case SDL_TEXTINPUT:
            dispatchText(event.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            dispatchMouseButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            if (events_.onMouseMove) events_.onMouseMove(shiftState(), event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            dispatchWheel(event.wheel);
            break;
        default:
            break;
    }
}

void TformGL::dispatchWindowEvent(const SDL_WindowEvent& event) {
    // Calling an empty std::function throws, so events without a connected handler are skipped
    // here.
    auto fire = [](const FormEventHandlers::Notify& handler) {
        if (handler) handler();
    };
    switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
            fire(events_.onShow);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            fire(events_.onHide);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            paint();
            break;
        // SDL sends RESIZED for a size that came from outside the program and SIZE_CHANGED for any
        // change, including those made by SDL_SetWindowSize. So onCanResize is asked on the first,
        // and the viewport follows the second.
        case SDL_WINDOWEVENT_RESIZED:
            resizedByUser(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sizeChanged(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            fire(events_.onActivate);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            fire(events_.onDeactivate);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            close();
            break;
        default:
            break;
    }
}

void TformGL::sizeChanged(int width, int height) {
    // Repeated sizes stop here, so onResize does not fire for them. Without a context just the
    // numbers are kept, because initGL sets the viewport itself.
    if (width == lastClientWidth_ && height == lastClientHeight_) return;
    lastClientWidth_ = width;
    lastClientHeight_ = height;
    if (context_ != nullptr) {
        if (hooks_.resizeViewport) {
            hooks_.resizeViewport(width, height);
        } else {
            gl::glViewport(0, 0, width, height);
        }
    }
    if (events_.onResize) events_.onResize();
}

// A size the user gave the window by its frame: OnFormCanResize may refuse or change it.
void TformGL::resizedByUser(int width, int height) {
    if (!events_.onCanResize) return;
    Borders b = borders();
    // The handler works in outer sizes, as in setBounds: a client width of 800 with borders of 8
    // is offered as 816, and an answer of 1016 means a client width of 1000.
    std::int32_t outerWidth = saturated(std::int64_t{width} + b.left + b.right);
    std::int32_t outerHeight = saturated(std::int64_t{height} + b.top + b.bottom);
    bool resize = true;
    events_.onCanResize(outerWidth, outerHeight, resize);
    const std::int64_t wantWidth = resize ? std::int64_t{outerWidth} - b.left - b.right : lastClientWidth_;
    const std::int64_t wantHeight = resize ? std::int64_t{outerHeight} - b.top - b.bottom : lastClientHeight_;
    // SDL is called just when the answer differs from the size the window already has, so
    // accepting a size does not set off another resize.
    if ((wantWidth != width || wantHeight != height) && wantWidth > 0 && wantHeight > 0) {
        const Size size = clampedClientSize(wantWidth, wantHeight);
        SDL_SetWindowSize(window_, size.width, size.height);
    }
}

void TformGL::dispatchKey(const SDL_KeyboardEvent& event) {
    std::uint16_t key = virtualKeyOf(event.keysym.scancode);
    // Scancodes that map to 0 reach no handler at all.
    if (key == 0) return;
    bool down = event.type == SDL_KEYDOWN;
    const FormEventHandlers::Key& handler = down ? events_.onKeyDown : events_.onKeyUp;
    if (handler) handler(key, shiftState());
    if (!down || !events_.onKeyPress) return;
    // This path takes characters from the key itself; typed text arrives as a separate event
    // through dispatchText. Both end in onKeyPress, after onKeyDown in this case.
    if (std::optional<char> control = controlCharacterOf(event.keysym)) {
        char typed = *control;
        events_.onKeyPress(typed);
    }
}

void TformGL::dispatchText(const SDL_TextInputEvent& event) {
    if (!events_.onKeyPress) return;
    // One text event can hold several characters, and the handler is called once for each. It
    // receives the loop's own copy, so changing it affects nothing else.
    for (char typed : utf8ToWindows1252(event.text))
        events_.onKeyPress(typed);
}

void TformGL::dispatchMouseButton(const SDL_MouseButtonEvent& event) {
    MouseButton button;
    ShiftState buttonBit;
    switch (event.button) {
        case SDL_BUTTON_LEFT:
            button = MouseButton::Left;
            buttonBit = shift::kLeft;
            break;
        case SDL_BUTTON_RIGHT:
            button = MouseButton::Right;
            buttonBit = shift::kRight;
            break;
        case SDL_BUTTON_MIDDLE:
            button = MouseButton::Middle;
            buttonBit = shift::kMiddle;
            break;
        // Further buttons have no MouseButton value. Returning here also means button and
        // buttonBit are set whenever the code below uses them.
        default:
            return;
    }
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // Exactly 2, so the third press of a quick series counts as a plain press again.
    bool doubleClick = down && event.clicks == 2;
    // The shift state shows the button as the event leaves it: held after a press, free after a release.
    ShiftState state = shiftState(doubleClick);
    // With Ctrl held, a left press gives 4 | 8 = 12 and its release 12 & ~8 = 4, whatever SDL's
    // current button state says by then.
    state = down ? static_cast<ShiftState>(state | buttonBit) : static_cast<ShiftState>(state & ~buttonBit);
    const FormEventHandlers::Mouse& handler = down ? events_.onMouseDown : events_.onMouseUp;
    if (handler) handler(button, state, event.x, event.y);
    if (button != MouseButton::Left) return;
    // A left double click thus runs down, up, click, down, double click, up, click: the second
    // release reports a click too.
    if (doubleClick && events_.onDblClick) events_.onDblClick();
    if (!down && events_.onClick) events_.onClick();
}

void TformGL::dispatchWheel(const SDL_MouseWheelEvent& event) {
    // A flipped device reports reversed signs, which are turned back: y = -2 becomes 2 notches and
    // a delta of 240. Purely sideways scrolling has y = 0 and is dropped.
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (notches == 0) return;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    Point mousePos{x, y};  // screen coordinates, as the original passes them
    ShiftState state = shiftState();
    bool handled = false;
    if (events_.onMouseWheel) events_.onMouseWheel(state, notches * kWheelDeltaPerNotch, mousePos, handled);
    // onMouseWheel comes first and can suppress the up or down handler by setting handled. That
    // handler runs once per event, even if the event covers several notches.
    if (handled) return;
    const FormEventHandlers::WheelStep& step =
        notches < 0 ? events_.onMouseWheelDown : events_.onMouseWheelUp;
    if (step) step(state, mousePos, handled);
}

}  // namespace kx::host
