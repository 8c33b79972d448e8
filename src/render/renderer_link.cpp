#include "render/renderer_link.h"

#include "render/gl/gl_api.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

class StandInRenderer : public RendererLink {
  public:
    void drawFromView(const math::TMat4f& view, bool) override {
        gl::glLoadMatrixf(view.m);
        gl::glClear(scene::rendererState().clearBits);
    }
    void restoreView() override {}
};

RendererLink*& installed() {
    static RendererLink* link = nullptr;
    return link;
}

}  // namespace

RendererLink& rendererLink() {
    static StandInRenderer standIn;
    return installed() != nullptr ? *installed() : standIn;
}

void installRendererLink(RendererLink* link) {
    installed() = link;
}

math::TMat4f reflectionMatrix() {
    math::TMat4f m = scene::rendererState().invertedViewMatrix;
    // Elements 12 to 14 are the translation of a column-major matrix; without them reflections
    // turn with the camera but ignore its position.
    m.m[12] = m.m[13] = m.m[14] = 0;
    return m;
}

}  // namespace kx::render
