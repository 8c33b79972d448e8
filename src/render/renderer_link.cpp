#include "render/renderer_link.h"

namespace kx::render {
namespace {

class StandInRenderer : public RendererLink {
  public:
    GLuint reflectionMatrixList() const override { return 0; }
    math::TMat4f reflectionMatrix() const override { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
    double nearDistance() const override { return 1.0; }
    double farDistance() const override { return 255.0; }
    void drawFromView(const math::TMat4f& view, bool) override {
        gl::glLoadMatrixf(view.m);
        gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void restoreView() override {}
    std::optional<math::TMat4f> globalMatrixOf(const core::TObject&) const override { return std::nullopt; }
    std::string nameOf(const core::TObject&) const override { return {}; }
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

}  // namespace kx::render
