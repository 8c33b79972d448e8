// The scene drawing the dynamic textures need from the renderer's frame passes. The passes
// implement this and install it; until then a stand-in draws an empty scene (a clear), so the
// assets work without the passes (the toolchain, tests). Everything else the assets read of the
// renderer (reflection list, inverted view, near and far distance, sky box) is in
// scene::rendererState().
#pragma once

#include "math/types.h"

namespace kx::render {

class RendererLink {
  public:
    virtual ~RendererLink() = default;

    // Draws the scene seen through `view` into the current viewport with the projection in force:
    // the renderer's view matrix becomes `view`, then frustum, reflection list, the background
    // (only a clear of the clear bits when `clearOnly`, so a sky box does not draw itself),
    // program parameters and the shown objects.
    virtual void drawFromView(const math::TMat4f& view, bool clearOnly) = 0;
    // After a dynamic texture has restored the viewport it found: the renderer's own projection
    // and view matrix again.
    virtual void restoreView() = 0;
};

// The installed link, or the stand-in.
RendererLink& rendererLink();
// Null puts the stand-in back. The link must outlive its installation.
void installRendererLink(RendererLink* link);

// The rotation-only inverted view matrix (what the reflection matrix list loads).
math::TMat4f reflectionMatrix();

}  // namespace kx::render
