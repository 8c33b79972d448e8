#include "render/frame_passes.h"

#include "math/vector.h"
#include "scene/applied_state.h"
#include "render/gl/gl_api.h"
#include "render/lights.h"
#include "render/stencil_shadows.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::render {

using math::TVec3f;
using scene::RendererState;
using scene::TObj;

namespace {

TVec3f worldPoint(const TObj& object, TVec3f local) {
    object.Transform(local);
    return local;
}

// Lights follow their bound objects; positions go to OpenGL under the view matrix, so they are
// stored in eye coordinates. A spot bound to its own light object looks along the object's -Z
// axis, any other spot object is aimed at.
void positionBoundLights(const RendererState& renderer) {
    for (std::size_t i = 0; i < scene::kLightCount; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const TObj* light = renderer.boundLights[i];
        const TObj* spot = renderer.boundSpots[i];
        if (light != nullptr) {
            const TVec3f at = worldPoint(*light, {0, 0, 0});
            LightPosition(index, at.x, at.y, at.z);
        }
        if (spot != nullptr) {
            const TVec3f target = worldPoint(*spot, spot == light ? TVec3f{0, 0, -1} : TVec3f{0, 0, 0});
            const math::TVec4f& from = renderer.lights[i].position;
            TVec3f direction = math::VectorSub(target, {from.x, from.y, from.z});
            if (math::VectorLength(direction) == 0.0f)
                direction = {1, 0, 0};
            else
                math::VectorNormalize(direction);
            LightSpotDirection(index, direction.x, direction.y, direction.z);
        }
    }
}

// Back faces first, then front faces, for objects drawn in two passes.
void drawTransparent(TObj& object) {
    if (object.Transparency == 1) return object.DrawObj();
    gl::glEnable(GL_CULL_FACE);
    gl::glCullFace(GL_FRONT);
    object.DrawObj();
    gl::glCullFace(GL_BACK);
    object.DrawObj();
}

void transparentPass(RendererState& renderer) {
    // By index, reading the list afresh each time: a draw callback may destroy queued objects
    // (their entries become null).
    for (std::size_t i = 0; i < renderer.frame.transparentObjects().size(); ++i) {
        TObj* object = renderer.frame.transparentObjects()[i];
        if (object == nullptr) continue;
        gl::glLoadMatrixf(renderer.viewMatrix.m);
        gl::glMultMatrixf(object->GlobalMatrix.m);
        bool draw = true;
        if (!object->callBeforeDraw(draw) || !draw) continue;
        drawTransparent(*object);
        object->callAfterDraw();
    }
    if (!renderer.frame.transparentObjects().empty()) scene::invalidateShaderUpdate();
}

}  // namespace

void kxTransform() {
    scene::rendererState().shown.forEach([](TObj* object) { scene::UpdateGlobalMatrix(*object); });
}

void kxDrawObjects() {
    RendererState& renderer = scene::rendererState();
    scene::invalidateShaderUpdate();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(renderer.viewMatrix.m);
    positionBoundLights(renderer);
    renderer.frame.clear();
    renderer.shown.forEach([](TObj* object) { object->Display(); });
    shadowPass();
    transparentPass(renderer);
}

}  // namespace kx::render
