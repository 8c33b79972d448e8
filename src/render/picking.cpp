/*
 * Finds which shown objects fall under a window rectangle by redrawing them in OpenGL selection
 * mode. Pick sets up the pick projection, lets the objects write hit records into the caller's
 * buffer, then puts the projection and view back and returns the hit count. nearestObjectAt runs
 * Pick on a small square, walks the packed records and compares the eye depth of each hit object's
 * origin. Both work on the current OpenGL context and the shared renderer state, and the frustum
 * is recalculated on every projection change.
 */
#include "render/picking.h"

#include <array>
#include <limits>

#include "math/vector.h"
#include "scene/frustum.h"
#include "scene/obj.h"
#include "scene/object_registry.h"
#include "scene/renderer_state.h"

namespace kx::render {

using scene::rendererState;
using scene::TObj;

namespace {

// NEARESTOBJAT's selection buffer: room for 24 hits of four words.
constexpr std::int32_t kNearestBufferSize = 99;

// The old projection stays on the matrix stack until restoreProjection pops it, so the two must be
// called in pairs. gluPickMatrix takes a centre: with a viewport 600 high, y = 98 and h = 4 give
// 600 - 98 - 2 = 500. It must come before gluPerspective, because each call multiplies onto the
// current matrix.
void loadPickProjection(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const scene::RendererState& renderer = rendererState();
    GLint viewport[4] = {0, 0, 0, 0};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    // Window y runs downwards, OpenGL's upwards.
    gl::gluPickMatrix(x + w / 2, viewport[3] - y - h / 2, w, h, viewport);
    const double aspect = viewport[3] > 0 ? static_cast<double>(viewport[2]) / viewport[3] : 1.0;
    gl::gluPerspective(renderer.fieldOfView, renderer.aspectMultiplier * aspect, renderer.nearDistance,
                       renderer.farDistance);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(renderer.viewMatrix.m);
    scene::FrustumCalculate();
}

void restoreProjection() {
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPopMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(rendererState().viewMatrix.m);
    scene::FrustumCalculate();
}

// Elements 12 to 14 are the translation of the global matrix, so this is the z of the object's
// origin in eye space.
double eyeDepthOfOrigin(const TObj& object) {
    const math::TMat4f& m = object.GlobalMatrix;
    return math::VectorTransformation({m[12], m[13], m[14]}, rendererState().viewMatrix).z;
}

}  // namespace

std::int32_t Pick(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, GLuint* buffer,
                  std::int32_t bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    // OpenGL needs the selection buffer before it enters GL_SELECT, and it ignores name stack
    // calls outside that mode, hence this order.
    gl::glSelectBuffer(bufferSize, buffer);
    gl::glRenderMode(GL_SELECT);
    gl::glInitNames();
    // glLoadName is an error on an empty name stack, so a placeholder goes in first.
    gl::glPushName(0);
    loadPickProjection(x, y, w, h);
    rendererState().shown.forEach([](TObj* object) { object->FillSelectionBuffer(); });
    restoreProjection();
    // Leaving selection mode is what yields the hit count, or -1 after an overflow.
    return gl::glRenderMode(GL_RENDER);
}

TObj* nearestObjectAt(std::int32_t x, std::int32_t y) {
    std::array<GLuint, kNearestBufferSize> buffer{};
    const std::int32_t hits = Pick(x - 2, y - 2, 4, 4, buffer.data(), kNearestBufferSize);
    // An overflowing buffer (-1) still holds the records that fitted.
    const std::int32_t records = hits < 0 ? std::numeric_limits<std::int32_t>::max() : hits;
    TObj* nearest = nullptr;
    // The eye looks down negative z, so the larger value is nearer: -5 beats -20. The strict
    // comparison below keeps the first of equals.
    double nearestDepth = -2147483648.0;
    std::size_t at = 0;
    for (std::int32_t record = 0; record < records && at + 3 <= buffer.size(); ++record) {
        const std::size_t names = buffer[at];
        // The buffer starts zeroed, so a name count of 0 marks its unused part. The second test
        // stops at a cut-off record: at 96 with one name it would need 100 of the 99 words.
        if (names == 0 || at + 3 + names > buffer.size()) break;
        // The name on top of the stack; picking keeps one name there.
        const auto index = static_cast<std::int32_t>(buffer[at + 2 + names]);
        at += 3 + names;
        TObj* object = scene::objectRegistry().at(index);
        if (object == nullptr) continue;
        const double depth = eyeDepthOfOrigin(*object);
        if (depth > nearestDepth) {
            nearestDepth = depth;
            nearest = object;
        }
    }
    return nearest;
}

}  // namespace kx::render
