// A GL window for the renderer's asset tests, with the entry points resolved through a counting
// lookup: the calls of a few state functions are counted on their way to the driver, so a test
// can tell that a second Display issued nothing.
#pragma once

#include "render/render_context.h"
#include "render_window_fixture.h"

namespace kx::render {

struct GLCallCounts {
    int callList = 0;
    int enable = 0;
    int disable = 0;
    int bindTexture = 0;
    int activeTexture = 0;
    int material = 0;

    int total() const { return callList + enable + disable + bindTexture + activeTexture + material; }
};

// Calls counted since the fixture started or since the last reset.
GLCallCounts& glCallCounts();

class RenderGLTest : public RenderWindowTest {
  protected:
    static constexpr int kSize = 64;

    void SetUp() override;
};

}  // namespace kx::render
