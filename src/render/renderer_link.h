// What the shading assets need from the scene renderer. The renderer's frame passes implement
// this and install it; until then a stand-in answers with the renderer's start values and draws
// an empty scene (a clear), so assets work without a renderer (the toolchain, tests).
#pragma once

#include <optional>
#include <string>

#include "math/types.h"
#include "render/gl/gl_api.h"

namespace kx::core {
class TObject;
}

namespace kx::render {

class RendererLink {
  public:
    virtual ~RendererLink() = default;

    // The display list that loads the rotation-only inverted view matrix into the texture matrix
    // (texture settings that reflect the view call it); 0 while there is none.
    virtual GLuint reflectionMatrixList() const = 0;
    // That matrix (the sky box loads it into the texture matrix).
    virtual math::TMat4f reflectionMatrix() const = 0;
    virtual double nearDistance() const = 0;
    virtual double farDistance() const = 0;

    // Draws the scene seen through `view` into the current viewport with the projection in force:
    // the renderer's view matrix becomes `view`, then frustum, reflection list, the background
    // (only a clear of the clear bits when `clearOnly`, so a sky box does not draw itself),
    // program parameters and the shown objects.
    virtual void drawFromView(const math::TMat4f& view, bool clearOnly) = 0;
    // After a dynamic texture has restored the viewport it found: the renderer's own projection
    // and view matrix again.
    virtual void restoreView() = 0;

    // What a dynamic texture bound to a scene object reads of it: its global matrix (none for an
    // object that is not placed in the scene) and its name.
    virtual std::optional<math::TMat4f> globalMatrixOf(const core::TObject& object) const = 0;
    virtual std::string nameOf(const core::TObject& object) const = 0;
};

// The installed link, or the stand-in.
RendererLink& rendererLink();
// Null puts the stand-in back. The link must outlive its installation.
void installRendererLink(RendererLink* link);

}  // namespace kx::render
