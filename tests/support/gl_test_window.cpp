/*
 * Builds the SDL video subsystem, a window and an OpenGL context in that order, stopping at the
 * first step that fails and keeping its reason in error_. Because the context comes last, ok()
 * needs to look at nothing else. A test calls makeCurrent() before it runs engine drawing code,
 * then reads the frame back and swaps.
 */
#include "support/gl_test_window.h"

#include "support/display.h"

#include <SDL.h>

#include "render/gl/gl_capabilities.h"
#include "render/gl/gl_entry_points.h"

namespace kx::testing {

GLTestWindow::GLTestWindow(int width, int height) : width_(width), height_(height) {
    if (ensureDisplay().empty()) {
        error_ = displayError();
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL_InitSubSystem: ") + SDL_GetError();
        return;
    }
    videoStarted_ = true;
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) error_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
}

// Undoes the steps in reverse order; each check allows for a constructor that stopped early.
GLTestWindow::~GLTestWindow() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLTestWindow::makeCurrent() {
    // The context must be current before entry points are looked up and capabilities are detected,
    // as both concern the current context.
    SDL_GL_MakeCurrent(window_, context_);
    // Engine code calls GL through the entry points, as in the player.
    render::gl::resolveEntryPoints(
        [](const char* name) { return reinterpret_cast<render::gl::ProcAddress>(SDL_GL_GetProcAddress(name)); });
    render::gl::detectCurrentCapabilities();
}

void GLTestWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace kx::testing
