/*
 * Keeps the camera and perspective in rendererState() and the OpenGL matrices in step with each
 * other. The view functions build the new matrix on the model-view stack, and adoptModelView reads
 * it back and refreshes what depends on it. Projection changes go through applyProjection, which
 * also reloads the stored view.
 */
#include "render/renderer_view.h"

#include "render/gl/gl_api.h"
#include "scene/frustum.h"
#include "scene/renderer_state.h"
#include "scene/view.h"

namespace kx::render {

using scene::rendererState;

namespace {

// The view matrix becomes what the model-view matrix now holds; planes and the reflection list
// follow it.
void adoptModelView() {
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, rendererState().viewMatrix.m);
    scene::FrustumCalculate();
    scene::ViewComputeInvertedTextureMatrixList();
}

// OpenGL multiplies each rotation on the right, so a point is turned about z first, then y, then
// x.
void rotateXYZ(float ax, float ay, float az) {
    gl::glRotatef(ax, 1, 0, 0);
    gl::glRotatef(ay, 0, 1, 0);
    gl::glRotatef(az, 0, 0, 1);
}

// The matrix is column-major, so the elements of a row lie 4 apart: row 1 reads m[1], m[5] and
// m[9]. In a pure rotation the rows are the camera's axes in world coordinates.
math::TVec3f scaledRow(int row, float s) {
    const math::TMat4f& m = rendererState().viewMatrix;
    return {s * m[row], s * m[row + 4], s * m[row + 8]};
}

}  // namespace

void applyProjection(std::int32_t width, std::int32_t height) {
    const scene::RendererState& renderer = rendererState();
    // A viewport read back from a driver without one is empty: never divide by its height.
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadIdentity();
    gl::gluPerspective(renderer.fieldOfView, renderer.aspectMultiplier * aspect, renderer.nearDistance,
                       renderer.farDistance);
    // Leaves the model-view matrix selected, which the drawing that follows relies on.
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(renderer.viewMatrix.m);
    scene::FrustumCalculate();
}

void kxResizeViewport(std::int32_t width, std::int32_t height) {
    if (height == 0) height = 1;
    gl::glViewport(0, 0, width, height);
    applyProjection(width, height);
}

void ViewPerspective(double fovY, double aspect, double zNear, double zFar) {
    scene::RendererState& renderer = rendererState();
    renderer.fieldOfView = fovY;
    renderer.aspectMultiplier = aspect;
    renderer.nearDistance = zNear;
    renderer.farDistance = zFar;
    GLint viewport[4] = {0, 0, 0, 0};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    applyProjection(viewport[2], viewport[3]);
}

void ViewMove(float x, float y, float z) {
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(rendererState().viewMatrix.m);
    gl::glTranslatef(x, y, z);
    adoptModelView();
}

void ViewRotate(float ax, float ay, float az) {
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    rotateXYZ(ax, ay, az);
    // The old view is multiplied in last, so the rotation acts after it and turns the scene about
    // the eye. ViewMove multiplies on the other side and shifts along world axes.
    gl::glMultMatrixf(rendererState().viewMatrix.m);
    adoptModelView();
}

void ViewSet(float x, float y, float z, float ax, float ay, float az) {
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    rotateXYZ(ax, ay, az);
    gl::glTranslatef(x, y, z);
    adoptModelView();
}

math::TVec3f ViewDirectionX(float s) {
    return scaledRow(0, s);
}

math::TVec3f ViewDirectionY(float s) {
    return scaledRow(1, s);
}

math::TVec3f ViewDirectionZ(float s) {
    return scaledRow(2, s);
}

void kxGetViewMatrix(math::TMat4f& m) {
    m = rendererState().viewMatrix;
}

void kxGetInvertedViewMatrix(math::TMat4f& m) {
    m = rendererState().invertedViewMatrix;
}

}  // namespace kx::render
