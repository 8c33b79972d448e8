// TObj: the per-frame Display traversal and the picking traversal.
#include <vector>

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

// The children still to visit of every Display on the call stack, as references: a draw callback
// may destroy, remove or move any of them (or add new ones) while the walk is under way. One
// stack for all levels, so a frame allocates nothing once it has grown.
std::vector<core::ObjectRef>& pendingChildren() {
    static std::vector<core::ObjectRef> stack;
    return stack;
}

// Gives back a Display's part of the stack, also when a callback throws.
class PendingSegment {
  public:
    PendingSegment() : base_(pendingChildren().size()) {}
    ~PendingSegment() { pendingChildren().resize(base_); }
    PendingSegment(const PendingSegment&) = delete;
    PendingSegment& operator=(const PendingSegment&) = delete;
    std::size_t base() const { return base_; }

  private:
    std::size_t base_;
};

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
    DisplayChildren();
}

void TObj::DisplayChildren() {
    // The table as it is now, in order; a child destroyed or taken elsewhere by a callback before
    // its turn is skipped, one added meanwhile waits for the next frame.
    const core::ObjectRef self = ref();
    const PendingSegment segment;
    for (TObj* child : children_)
        if (child != nullptr) pendingChildren().push_back(child->ref());
    for (std::size_t i = segment.base(); i < pendingChildren().size(); ++i) {
        auto* child = static_cast<TObj*>(core::liveObject(pendingChildren()[i]));
        if (child == nullptr || child->parent_ != this || !child->inParentTable_) continue;
        child->Display();
        if (!alive(self)) return;
    }
}

void TObj::FillSelectionBuffer() {
    const RendererState& renderer = rendererState();
    const TVec3f centre = worldCentre();
    if (SphereInFrustum(centre.x, centre.y, centre.z, worldRadius())) {
        gl::glLoadMatrixf(renderer.viewMatrix.m);
        gl::glMultMatrixf(GlobalMatrix.m);
        gl::glLoadName(static_cast<GLuint>(index_));
        DrawForSelection();
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (TObj* child = children_[i]) child->FillSelectionBuffer();
}

}  // namespace kx::scene
