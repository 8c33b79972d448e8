// TObj: collision tests on the stored global matrices (PrepareCollision or the frame's
// UpdateGlobalMatrix must have run).
#include <cmath>

#include "math/vector.h"
#include "scene/obj.h"

namespace kx::scene {

bool TObj::SphereCollision(const TObj* other) const {
    if (other == nullptr) return false;
    const TVec3f d = math::VectorSub(worldCentre(), other->worldCentre());
    const float r = std::fabs(worldRadius()) + std::fabs(other->worldRadius());
    return r * r > math::VectorDot(d, d);
}

bool TObj::QuickCollision(const TObj* other) const {
    if (!SphereCollision(other)) return false;
    if (mesh_ != nullptr && other->mesh_ != nullptr) return mesh_->QuickCollision(*other->mesh_);
    return true;
}

bool TObj::Collision(const TObj* other, TVec3f& point) const {
    if (!SphereCollision(other)) return false;
    if (mesh_ != nullptr && other->mesh_ != nullptr) return mesh_->Collision(*other->mesh_, point);
    // The spheres overlap and there is no triangle test: the first vertex of this object's mesh
    // as the original reports it, or the world centre when there is no vertex to report.
    point = mesh_ != nullptr && mesh_->GetVertNum() > 0 ? mesh_->vertices()[0] : worldCentre();
    return true;
}

bool TObj::LineCollision(const TVec3f& p1, const TVec3f& p2, TVec3f& point) const {
    if (mesh_ == nullptr) return false;
    return mesh_->LineCollision(p1, p2, {&point, 1}, 1) == 1;
}

}  // namespace kx::scene
