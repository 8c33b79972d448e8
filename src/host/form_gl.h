// TformGL: the player's one window and the OpenGL context bound to it.
//
// The window starts with the original defaults (512 x 384 outer size, centred, sizeable tool
// window, minimise and maximise icons) and stays hidden until the message loop shows it. Later
// subsystems plug into InitGL through GLContextHooks: after every context creation the entry
// points are resolved again, the renderer sets up its state, display lists and surfaces are
// rebuilt and every asset recompiles, because a new context starts empty.
#pragma once

#include "host/form_events.h"
#include "host/pixel_format.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kx::host {

enum class BorderStyle : std::uint8_t { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };

namespace border_icons {
constexpr std::uint8_t kSystemMenu = 1 << 0;
constexpr std::uint8_t kMinimize = 1 << 1;
constexpr std::uint8_t kMaximize = 1 << 2;
constexpr std::uint8_t kHelp = 1 << 3;
}  // namespace border_icons

// Steps of InitGL that later subsystems provide; an empty hook is skipped.
struct GLContextHooks {
    std::function<void()> contextCreated;                                   // entry points resolved
    std::function<void(int clientWidth, int clientHeight)> startRenderer;   // limits, state, viewport
    std::function<void()> rebuildObjects;                                   // display lists, surface patches
    std::function<void()> recompileAssets;                                  // registry by registry
    std::function<void()> redrawDynamicTextures;                            // they show the objects
    std::function<void()> drawScene;                                        // also on every paint
    std::function<void(int clientWidth, int clientHeight)> resizeViewport;  // on every size change
};

class TformGL {
  public:
    static constexpr int kDefaultWidth = 512;
    static constexpr int kDefaultHeight = 384;

    TformGL() = default;
    ~TformGL();
    TformGL(const TformGL&) = delete;
    TformGL& operator=(const TformGL&) = delete;

    // Creates the (hidden) window and its context and runs InitGL. Throws StartupError with the
    // text for the error box. SDL video must be initialised.
    void create();
    bool created() const { return window_ != nullptr; }

    // Makes the context current, refreshes entry points and capability flags, runs the hooks,
    // then clears, draws and swaps once. Throws StartupError.
    void initGL();

    // Destroys the context, applies `change` to the window, processes pending window events
    // through `pump` and creates a new context with InitGL.
    void recreateContext(const std::function<void()>& change, const std::function<void()>& pump);

    void swapBuffers();
    // Presents what drawScene draws; without a renderer there is nothing to repaint.
    void paint();

    GLContextHooks& hooks() { return hooks_; }
    FormEventHandlers& events() { return events_; }
    // Called when a close request was allowed (OnFormCloseQuery, OnFormClose).
    std::function<void()>& onClosed() { return onClosed_; }

    SDL_Window* window() const { return window_; }
    std::uint32_t windowId() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }
    const PixelFormat& pixelFormat() const { return pixelFormat_; }
    int recreationCount() const { return recreations_; }

    // Routes one SDL event of this window (window, keyboard, text, mouse).
    void dispatch(const SDL_Event& event);

    // --- properties (outer bounds in screen pixels, client sizes inside the borders) ---
    bool active() const;
    std::uint8_t borderIcons() const { return borderIcons_; }
    void setBorderIcons(std::uint8_t icons) { borderIcons_ = icons; }
    BorderStyle borderStyle() const { return borderStyle_; }
    // Recreates the context (see recreateContext).
    void setBorderStyle(BorderStyle style, const std::function<void()>& pump);
    std::int32_t clientWidth() const;
    std::int32_t clientHeight() const;
    void setClientWidth(std::int32_t width);
    void setClientHeight(std::int32_t height);
    Rect clientRect() const { return {0, 0, clientWidth(), clientHeight()}; }
    bool visible() const;
    void setVisible(bool visible);
    std::int32_t borderWidth() const { return borderWidth_; }
    void setBorderWidth(std::int32_t width) { borderWidth_ = width; }
    std::string caption() const;
    void setCaption(const std::string& caption);
    std::int32_t cursor() const { return cursor_; }
    void setCursor(std::int32_t cursor);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::int32_t left() const;
    std::int32_t top() const;
    std::int32_t width() const;
    std::int32_t height() const;
    void setLeft(std::int32_t left) { setBounds(left, top(), width(), height()); }
    void setTop(std::int32_t top) { setBounds(left(), top, width(), height()); }
    void setWidth(std::int32_t width) { setBounds(left(), top(), width, height()); }
    void setHeight(std::int32_t height) { setBounds(left(), top(), width(), height); }
    // Asks OnFormCanResize first when the size changes.
    void setBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    // --- actions ---
    void close();  // as the close button: asks OnFormCloseQuery, then OnFormClose
    void hide() { setVisible(false); }
    void show() { setVisible(true); }
    void setFocus();
    bool focused() const { return active(); }
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;

  private:
    struct Borders {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Size {
        int width, height;
    };
    // Window coordinates the window system takes (16-bit signed, with room for a size).
    static constexpr int kMaxWindowExtent = 16384;

    static std::int32_t saturated(std::int64_t value);
    // The largest client size the display and the driver allow, and a size clamped to it.
    Size largestClientSize() const;
    Size clampedClientSize(std::int64_t width, std::int64_t height) const;

    void createWindow();
    void createContext();
    void destroyContext();
    void applyBorderStyle();
    Borders borders() const;
    ShiftState shiftState(bool doubleClick = false) const;

    void dispatchWindowEvent(const SDL_WindowEvent& event);
    void dispatchKey(const SDL_KeyboardEvent& event);
    void dispatchText(const SDL_TextInputEvent& event);
    void dispatchMouseButton(const SDL_MouseButtonEvent& event);
    void dispatchWheel(const SDL_MouseWheelEvent& event);
    void sizeChanged(int width, int height);
    void resizedByUser(int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_Cursor* systemCursor_ = nullptr;
    bool libraryLoaded_ = false;
    std::optional<PixelFormat> chosenFormat_;
    PixelFormat pixelFormat_;
    GLContextHooks hooks_;
    FormEventHandlers events_;
    std::function<void()> onClosed_;
    BorderStyle borderStyle_ = BorderStyle::SizeToolWin;
    std::uint8_t borderIcons_ = border_icons::kMinimize | border_icons::kMaximize;
    std::int32_t borderWidth_ = 0;
    std::int32_t cursor_ = 0;
    bool enabled_ = true;
    int recreations_ = 0;
    int lastClientWidth_ = 0;
    int lastClientHeight_ = 0;
    Size maxViewport_{kMaxWindowExtent, kMaxWindowExtent};
};

}  // namespace kx::host
