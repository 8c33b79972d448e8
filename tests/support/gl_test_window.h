// A small visible SDL window with a compatibility-profile OpenGL context, for tests that draw.
#pragma once

#include "support/image.h"

#include <string>

struct SDL_Window;

namespace kx::testing {

class GLTestWindow {
  public:
    // Needs a display (ensureDisplay, or derive the suite from DisplayTest).
    explicit GLTestWindow(int width = 128, int height = 128);
    ~GLTestWindow();
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void makeCurrent();
    void swap();
    Image readBack() const { return readFramebuffer(width_, height_); }

  private:
    int width_;
    int height_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    std::string error_;
};

}  // namespace kx::testing
