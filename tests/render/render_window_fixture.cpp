#include "render_window_fixture.h"

#include <SDL.h>

#include "render/asset_registries.h"
#include "render/render_context.h"
#include "scene/applied_state.h"

namespace kx::render {

void RenderWindowTest::openWindow(int width, int height, const gl::ProcLookup& lookup) {
    // SDL's video stays up for the whole process (see occlusion_test.cpp).
    static const bool videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(videoKept) << SDL_GetError();
    window_ = std::make_unique<kx::testing::GLTestWindow>(width, height);
    ASSERT_TRUE(window_->ok()) << window_->error();
    window_->makeCurrent();  // resolves the driver's entry points and detects the capabilities
    if (lookup) gl::resolveEntryPoints(lookup);
    startRenderContext();
}

void RenderWindowTest::TearDown() {
    clearAllAssets();
    scene::invalidateShaderUpdate();
    window_.reset();
    gl::clearEntryPoints();
}

}  // namespace kx::render
