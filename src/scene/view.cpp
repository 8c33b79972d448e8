#include "scene/view.h"

#include "math/matrix.h"
#include "render/gl/gl_api.h"
#include "scene/renderer_state.h"

namespace kx::scene {

void ViewComputeInvertedTextureMatrixList() {
    RendererState& renderer = rendererState();
    renderer.invertedViewMatrix = renderer.viewMatrix;
    math::MatrixInvert(renderer.invertedViewMatrix);
    math::TMat4f rotation = renderer.invertedViewMatrix;
    rotation[12] = rotation[13] = rotation[14] = 0;
    // Name 0 is no list: before the renderer's start-up made one there is nothing to record.
    if (renderer.reflectionMatrixList != 0) {
        gl::glNewList(renderer.reflectionMatrixList, GL_COMPILE);
        gl::glMatrixMode(GL_TEXTURE);
        gl::glLoadMatrixf(rotation.m);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glEndList();
    }
    gl::glMatrixMode(GL_TEXTURE);
    gl::glLoadIdentity();
    gl::glMatrixMode(GL_MODELVIEW);
}

}  // namespace kx::scene
