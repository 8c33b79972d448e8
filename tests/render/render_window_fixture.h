// The window the renderer's graphics tests draw in, started as the player starts a context: SDL's
// video kept up for the whole process, the entry points resolved (through a test's own lookup
// when it gives one), the capabilities detected and the render context started; afterwards the
// asset registries and the applied-state cache emptied and the window closed.
#pragma once

#include <memory>

#include "render/gl/gl_entry_points.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace kx::render {

class RenderWindowTest : public kx::testing::DisplayTest {
  protected:
    // For SetUp, after DisplayTest::SetUp and under ASSERT_NO_FATAL_FAILURE.
    void openWindow(int width, int height, const gl::ProcLookup& lookup = nullptr);
    void TearDown() override;

    std::unique_ptr<kx::testing::GLTestWindow> window_;
};

}  // namespace kx::render
