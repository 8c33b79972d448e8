#include "render/stencil_shadows.h"

#include <algorithm>

#include "math/vector.h"
#include "mesh/mesh.h"
#include "scene/applied_state.h"
#include "render/gl/gl_api.h"
#include "render/gl/texturing_off.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::render {

using scene::RendererState;
using scene::TObj;

namespace {

// Objects outside the view volume are queued whatever their shadow mode; mode 0 casts nothing.
bool castsVolume(const TObj* object) {
    return object != nullptr && object->ShadowMode != 0 && object->GetMesh() != nullptr &&
           object->GetMesh()->GetTriNum() > 0;
}

// Writes every caster's eye-space centre into its mesh and keeps, in order, those with a volume
// within the shadow view distance.
void cullCasters(std::vector<TObj*>& casters, const RendererState& renderer) {
    std::erase_if(casters, [&](TObj* object) {
        if (!castsVolume(object)) return true;
        const math::TVec3f eye = math::VectorTransformation(object->worldCentre(), renderer.viewMatrix);
        object->GetMesh()->EyeCentre = eye;
        return math::VectorLength(eye) > renderer.shadowViewDistance;
    });
}

void beginShadows() {
    gl::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_POLYGON_BIT);
    gl::glDisable(GL_LIGHTING);
    gl::glDepthMask(GL_FALSE);
    gl::glDepthFunc(GL_LESS);
    gl::glEnable(GL_STENCIL_TEST);
    gl::glDisable(GL_POLYGON_STIPPLE);
    gl::disableTexturingDownTo(0, gl::TextureGeneration::off);
}

void endShadows() {
    gl::glColor3f(1, 1, 1);
    gl::glDisable(GL_STENCIL_TEST);
    gl::glPopAttrib();
}

void drawVolumes(std::size_t light, const std::vector<TObj*>& casters, const RendererState& renderer) {
    gl::glEnable(GL_DEPTH_TEST);
    gl::glStencilFunc(GL_ALWAYS, renderer.shadowStencilStart, ~0u);
    gl::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::glClear(GL_STENCIL_BUFFER_BIT);
    GLfloat position[4] = {0, 0, 0, 0};
    gl::glGetLightfv(static_cast<GLenum>(GL_LIGHT0 + light), GL_POSITION, position);
    const math::TVec3f eyeLight = {position[0], position[1], position[2]};
    for (TObj* object : casters) {
        gl::glLoadMatrixf(renderer.viewMatrix.m);
        gl::glMultMatrixf(object->GlobalMatrix.m);
        if (object->ShadowMode == 2)
            object->GetMesh()->CastShadow(eyeLight, object->ShadowFlag);
        else
            object->GetMesh()->CastFastShadow(eyeLight, object->ShadowFlag);
    }
}

// The shadow colour over every pixel with a stencil value other than 0: one quad just behind
// the near plane that covers the view. NOTE: not on the plane itself: a quad at exactly -near
// lies on the clipping boundary, and rounding clips it away for many depth ranges.
void blendShadowColour(const scene::LightRecord& light, const RendererState& renderer) {
    gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::glColor4fv(&light.shadowColor.r);
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    gl::glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl::glLoadIdentity();
    gl::glDisable(GL_DEPTH_TEST);
    const auto depth = static_cast<float>(renderer.nearDistance) * 1.01f;
    const float s = depth * 4.0f;
    gl::glBegin(GL_TRIANGLE_STRIP);
    gl::glVertex3f(-s, s, -depth);
    gl::glVertex3f(-s, -s, -depth);
    gl::glVertex3f(s, s, -depth);
    gl::glVertex3f(s, -s, -depth);
    gl::glEnd();
}

}  // namespace

void shadowPass() {
    RendererState& renderer = scene::rendererState();
    std::vector<TObj*>& casters = renderer.frame.shadowCasters();
    if (casters.empty()) return;
    cullCasters(casters, renderer);
    if (!casters.empty()) {
        beginShadows();
        for (std::size_t light = 0; light < scene::kLightCount; ++light) {
            if (!renderer.lights[light].castsShadows) continue;
            drawVolumes(light, casters, renderer);
            blendShadowColour(renderer.lights[light], renderer);
        }
        endShadows();
    }
    scene::invalidateShaderUpdate();
}

}  // namespace kx::render
