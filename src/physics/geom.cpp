/*
 * Wraps an ODE geom for scripts, with the surface used when it touches another. A wrapper starts
 * without geometry; adopt gives it one and points the ODE user data back at it, which is how
 * geomWrapper finds it from a bare ODE id. Calls from scripts go through id(), which throws while
 * there is no geometry. Ownership ends either in releaseOde, which destroys the geometry, or in
 * forget, which only lets go of it.
 */
#include "physics/geom.h"

#include <utility>

#include "physics/body.h"
#include "physics/geom_kinds.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/space.h"

namespace kx::physics {

// Scripts see geom_class numbers instead of ODE's own. Convex geoms report as cones and
// heightfields as TerrainY; a class without a case gives -1.
std::int32_t scriptGeomClass(int odeClass) {
    switch (odeClass) {
        case dSphereClass:
            return geom_class::kSphere;
        case dBoxClass:
            return geom_class::kBox;
        case dCapsuleClass:
            return geom_class::kCCylinder;
        case dCylinderClass:
            return geom_class::kCylinder;
        case dPlaneClass:
            return geom_class::kPlane;
        case dRayClass:
            return geom_class::kRay;
        case dGeomTransformClass:
            return geom_class::kTransform;
        case dTriMeshClass:
            return geom_class::kTriMesh;
        case dSimpleSpaceClass:
            return geom_class::kSimpleSpace;
        case dHashSpaceClass:
            return geom_class::kHashSpace;
        case dQuadTreeSpaceClass:
            return geom_class::kQuadTreeSpace;
        case dConvexClass:
            return geom_class::kCone;
        case dHeightfieldClass:
            return geom_class::kTerrainY;
        default:
            return -1;
    }
}

// Spaces are turned away because their user data must not be cast to TPhysGeom. A released geom
// gives null, as its user data has been cleared.
TPhysGeom* geomWrapper(dGeomID geom) {
    if (geom == nullptr || dGeomIsSpace(geom)) return nullptr;
    return static_cast<TPhysGeom*>(dGeomGetData(geom));
}

TPhysGeom::TPhysGeom() : surface_(defaultSurface()) {}

TPhysGeom::~TPhysGeom() {
    TPhysGeom::releaseOde();
}

// Expects a non-null geom and a wrapper that holds none, since an earlier id would be overwritten
// without being released.
void TPhysGeom::adopt(dGeomID geom, GeomExtras extras) {
    id_ = geom;
    extras_ = std::move(extras);
    dGeomSetData(id_, this);
}

void TPhysGeom::releaseOde() {
    if (id_ == nullptr) return;
    // The transform must let go while the geometry still exists.
    if (TPhysGeomTransform* transform = container_.get()) transform->letGo(*this);
    dGeomSetData(id_, nullptr);
    // The extras go along with the geometry, so they need not end with the wrapper when a
    // collision pass delays the destruction.
    destroyGeom(std::exchange(id_, nullptr), std::move(extras_));
}

// Leaves the geometry undestroyed and hands the extras to the caller. The geom must still exist in
// ODE, because its user data is cleared here.
GeomExtras TPhysGeom::forget() {
    if (id_ != nullptr) dGeomSetData(std::exchange(id_, nullptr), nullptr);
    return std::move(extras_);
}

void TPhysGeom::setContainer(TPhysGeomTransform* transform) {
    container_ = transform;
}
TPhysGeomTransform* TPhysGeom::container() const {
    return container_.get();
}

dGeomID TPhysGeom::id() const {
    if (id_ == nullptr) throw PhysicsError("the geom has no ODE geometry (a plain TPhysGeom, or closed)");
    return id_;
}

TVec3f TPhysGeom::GetPosition() {
    return toVec3f(dGeomGetPosition(id()));
}
// When the geom sits on a body, ODE moves that body with it.
void TPhysGeom::SetPosition(const TVec3f& p) {
    dGeomSetPosition(id(), p.x, p.y, p.z);
}
TMat4f TPhysGeom::GetRotation() {
    return toMat4f(dGeomGetRotation(id()));
}
void TPhysGeom::SetRotation(const TMat4f& rotation) {
    dMatrix3 r;
    toOde(rotation, r);
    dGeomSetRotation(id(), r);
}
TQuat4f TPhysGeom::GetQuaternion() {
    dQuaternion q;
    dGeomGetQuaternion(id(), q);
    return toQuat4f(q);
}
void TPhysGeom::SetQuaternion(const TQuat4f& quaternion) {
    dQuaternion q;
    toOde(quaternion, q);
    dGeomSetQuaternion(id(), q);
}

std::int32_t TPhysGeom::GetClass() {
    return scriptGeomClass(dGeomGetClass(id()));
}
bool TPhysGeom::IsSpace() {
    return dGeomIsSpace(id()) != 0;
}
// ODE's bit masks are unsigned long, which can be 64 bits wide; scripts get the low 32. A pair is
// considered when either geom's category bits meet the other's collide bits: category 1 against
// collide 3 passes, as 1 & 3 is 1.
std::uint32_t TPhysGeom::GetCategoryBits() {
    return static_cast<std::uint32_t>(dGeomGetCategoryBits(id()));
}
void TPhysGeom::SetCategoryBits(std::uint32_t bits) {
    dGeomSetCategoryBits(id(), bits);
}
std::uint32_t TPhysGeom::GetCollideBits() {
    return static_cast<std::uint32_t>(dGeomGetCollideBits(id()));
}
void TPhysGeom::SetCollideBits(std::uint32_t bits) {
    dGeomSetCollideBits(id(), bits);
}
void TPhysGeom::Enable() {
    dGeomEnable(id());
}
void TPhysGeom::Disable() {
    dGeomDisable(id());
}
bool TPhysGeom::IsEnabled() {
    return dGeomIsEnabled(id()) != 0;
}

// Null detaches the geom from its body. A closed body throws from its id() before ODE is called,
// so the old link stays.
void TPhysGeom::SetBody(TPhysBody* body) {
    dGeomSetBody(id(), body != nullptr ? body->id() : nullptr);
}
TPhysBody* TPhysGeom::GetBody() {
    return bodyWrapper(dGeomGetBody(id()));
}
TPhysSpace* TPhysGeom::GetSpace() {
    return spaceWrapper(dGeomGetSpace(id()));
}

void TPhysGeom::GetAABB(TVec3f& a, TVec3f& b) {
    dReal bounds[6];
    dGeomGetAABB(id(), bounds);
    a = toVec3f(bounds);
    b = toVec3f(bounds + 3);
}

void TPhysGeom::InfiniteAABB(TVec3f& a, TVec3f& b) {
    dReal bounds[6];
    dInfiniteAABB(id(), bounds);
    a = toVec3f(bounds);
    b = toVec3f(bounds + 3);
}

}  // namespace kx::physics
