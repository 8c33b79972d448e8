// Graphics tests of the scene: a small window with a context whose entry points the engine's GL
// calls go through, a perspective projection (45 degrees, near 1, far 100) and the renderer's view
// and frustum set to match.
#pragma once

#include <memory>

#include "render/gl/gl_api.h"
#include "render/gl/gl_entry_points.h"
#include "scene/frustum.h"
#include "scene/renderer_state.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace kx::scene::testing {

class GLSceneTest : public kx::testing::DisplayTest {
  public:
    static constexpr int kSize = 128;

  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        openContext();
    }
    void TearDown() override {
        gl::clearEntryPoints();
        window.reset();
    }

    // A new window and context (the old one goes first when there is one).
    void openContext() {
        window.reset();
        window = std::make_unique<kx::testing::GLTestWindow>(kSize, kSize);
        ASSERT_TRUE(window->ok()) << window->error();
        window->makeCurrent();  // resolves the entry points and detects the capabilities
        gl::glViewport(0, 0, kSize, kSize);
        gl::glMatrixMode(GL_PROJECTION);
        gl::glLoadIdentity();
        gl::gluPerspective(45, 1, 1, 100);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        gl::glDisable(GL_LIGHTING);
        gl::glEnable(GL_DEPTH_TEST);
        rendererState().viewMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        FrustumCalculate();
    }

    void clear(float grey = 0) {
        gl::glClearColor(grey, grey, grey, 1);
        gl::glClearStencil(0);
        gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    std::unique_ptr<kx::testing::GLTestWindow> window;
};

}  // namespace kx::scene::testing
