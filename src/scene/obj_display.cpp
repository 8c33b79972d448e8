// TObj: the per-frame Display traversal and the picking traversal.
#include "math/vector.h"
#include "render/gl/gl_api.h"
#include "scene/frustum.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::scene {

namespace {

bool alive(core::ObjectRef ref) {
    return core::liveObject(ref) != nullptr;
}

}  // namespace

bool TObj::callBeforeDraw(bool& draw) {
    if (!beforeDraw_) return true;
    const core::ObjectRef self = ref();
    // A copy: the callback may destroy this object and the function stored in it.
    const BeforeDrawCallback callback = beforeDraw_;
    callback(this, draw);
    return alive(self);
}

bool TObj::callAfterDraw() {
    if (!afterDraw_) return true;
    const core::ObjectRef self = ref();
    const AfterDrawCallback callback = afterDraw_;
    callback(this);
    return alive(self);
}

bool TObj::drawNow() {
    const RendererState& renderer = rendererState();
    gl::glLoadMatrixf(renderer.viewMatrix.m);
    gl::glMultMatrixf(GlobalMatrix.m);
    bool draw = true;
    if (!callBeforeDraw(draw)) return false;
    if (!draw) return true;
    DrawObj();
    return callAfterDraw();
}

void TObj::Display() {
    const core::ObjectRef self = ref();
    RendererState& renderer = rendererState();
    if (Visible) {
        const TVec3f centre = worldCentre();
        const bool inView = !FrustumCull || SphereInFrustum(centre.x, centre.y, centre.z, worldRadius());
        if (!inView) {
            if (CullShadow == 0) renderer.frame.addShadowCaster(this);
        } else {
            if (ShadowMode != 0) renderer.frame.addShadowCaster(this);
            if (Transparency != 0) {
                EyeDepth = math::VectorTransformation(centre, renderer.viewMatrix).z;
                renderer.frame.addTransparent(this);
            } else if (!drawNow()) {
                return;
            }
        }
    }
    // By index, reading the size again: a child's callbacks may change this table.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (TObj* child = children_[i]) {
            child->Display();
            if (!alive(self)) return;
        }
    }
}

void TObj::FillSelectionBuffer() {
    const RendererState& renderer = rendererState();
    const TVec3f centre = worldCentre();
    if (SphereInFrustum(centre.x, centre.y, centre.z, worldRadius())) {
        gl::glLoadMatrixf(renderer.viewMatrix.m);
        gl::glMultMatrixf(GlobalMatrix.m);
        gl::glLoadName(static_cast<GLuint>(index_));
        DrawObj();
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (TObj* child = children_[i]) child->FillSelectionBuffer();
}

}  // namespace kx::scene
