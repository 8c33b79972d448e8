/*
 * Wraps ODE's own geom kinds in classes that keep no copy of sizes or flags, so what a getter
 * returns is what ODE holds. A constructor creates the ODE geom in the given space and passes it
 * to adopt, which takes ownership. Later calls fetch the handle through id(), so they raise
 * PhysicsError once the ODE geom is gone. The geom transform also keeps a link in the geom it
 * holds, and SetGeom must change that link together with ODE's.
 */
#include "physics/geom_kinds.h"

#include "physics/ode_convert.h"
#include "physics/ode_transform.h"
#include "physics/physics_error.h"
#include "physics/space.h"

namespace kx::physics {

// ODE takes a null space to mean that the new geom is put in none.
dSpaceID spaceOf(TPhysSpace* space) {
    return space != nullptr ? space->id() : nullptr;
}

// ---- sphere -----------------------------------------------------------------------------

TPhysGeomSphere::TPhysGeomSphere(TPhysSpace* space, float radius) {
    adopt(dCreateSphere(spaceOf(space), radius));
}
float TPhysGeomSphere::GetRadius() {
    return static_cast<float>(dGeomSphereGetRadius(id()));
}
void TPhysGeomSphere::SetRadius(float radius) {
    dGeomSphereSetRadius(id(), radius);
}
// The point is in world coordinates; the depth is positive inside, zero on the surface and
// negative outside. With radius 2 and the centre at the origin, (0, 0, 0.5) gives 1.5.
float TPhysGeomSphere::PointDepth(const TVec3f& p) {
    return static_cast<float>(dGeomSpherePointDepth(id(), p.x, p.y, p.z));
}

// ---- box --------------------------------------------------------------------------------

TPhysGeomBox::TPhysGeomBox(TPhysSpace* space, float lx, float ly, float lz) {
    adopt(dCreateBox(spaceOf(space), lx, ly, lz));
}
// These are full side lengths, not half extents.
TVec3f TPhysGeomBox::GetLengths() {
    dVector3 lengths;
    dGeomBoxGetLengths(id(), lengths);
    return toVec3f(lengths);
}
void TPhysGeomBox::SetLengths(const TVec3f& l) {
    dGeomBoxSetLengths(id(), l.x, l.y, l.z);
}
float TPhysGeomBox::PointDepth(const TVec3f& p) {
    return static_cast<float>(dGeomBoxPointDepth(id(), p.x, p.y, p.z));
}

// ---- plane ------------------------------------------------------------------------------

TPhysGeomPlane::TPhysGeomPlane(TPhysSpace* space, float a, float b, float c, float d) {
    // The plane is a*x + b*y + c*z = d. ODE scales all four numbers to make the normal a unit
    // vector, so (0, 0, 2, 4) reads back from GetParams as (0, 0, 1, 2).
    adopt(dCreatePlane(spaceOf(space), a, b, c, d));
}
TVec4f TPhysGeomPlane::GetParams() {
    dVector4 p;
    dGeomPlaneGetParams(id(), p);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
            static_cast<float>(p[3])};
}
void TPhysGeomPlane::SetParams(float a, float b, float c, float d) {
    dGeomPlaneSetParams(id(), a, b, c, d);
}
// Positive on the side the normal points away from: for (0, 0, 1, 2) the world origin has depth 2.
float TPhysGeomPlane::PointDepth(const TVec3f& p) {
    return static_cast<float>(dGeomPlanePointDepth(id(), p.x, p.y, p.z));
}

// ---- capped cylinder --------------------------------------------------------------------

TPhysGeomCCylinder::TPhysGeomCCylinder(TPhysSpace* space, float radius, float length) {
    // The length leaves out the round caps: radius 1 and length 2 span 4 along the local z axis.
    adopt(dCreateCapsule(spaceOf(space), radius, length));
}
void TPhysGeomCCylinder::GetParams(float& radius, float& length) {
    // ODE writes dReal, which may be double, so the values pass through locals before they are
    // narrowed to float.
    dReal r = 0, l = 0;
    dGeomCapsuleGetParams(id(), &r, &l);
    radius = static_cast<float>(r);
    length = static_cast<float>(l);
}
void TPhysGeomCCylinder::SetParams(float radius, float length) {
    dGeomCapsuleSetParams(id(), radius, length);
}
float TPhysGeomCCylinder::PointDepth(const TVec3f& p) {
    return static_cast<float>(dGeomCapsulePointDepth(id(), p.x, p.y, p.z));
}

// ---- cylinder ---------------------------------------------------------------------------

TPhysGeomCylinder::TPhysGeomCylinder(TPhysSpace* space, float radius, float length) {
    adopt(dCreateCylinder(spaceOf(space), radius, length));
}
void TPhysGeomCylinder::GetParams(float& radius, float& length) {
    dReal r = 0, l = 0;
    dGeomCylinderGetParams(id(), &r, &l);
    radius = static_cast<float>(r);
    length = static_cast<float>(l);
}
void TPhysGeomCylinder::SetParams(float radius, float length) {
    dGeomCylinderSetParams(id(), radius, length);
}

// ---- ray --------------------------------------------------------------------------------

TPhysGeomRay::TPhysGeomRay(TPhysSpace* space, float length) {
    adopt(dCreateRay(spaceOf(space), length));
}
float TPhysGeomRay::GetLength() {
    return static_cast<float>(dGeomRayGetLength(id()));
}
void TPhysGeomRay::SetLength(float length) {
    dGeomRaySetLength(id(), length);
}
bool TPhysGeomRay::GetClosestHit() {
    return dGeomRayGetClosestHit(id()) != 0;
}
void TPhysGeomRay::SetClosestHit(bool closestHit) {
    dGeomRaySetClosestHit(id(), closestHit ? 1 : 0);
}
void TPhysGeomRay::GetRay(TVec3f& start, TVec3f& direction) {
    dVector3 s, d;
    dGeomRayGet(id(), s, d);
    start = toVec3f(s);
    direction = toVec3f(d);
}
// ODE normalises the direction and leaves the length alone: (0, 0, 5) reads back from GetRay as
// (0, 0, 1), and only SetLength changes the reach.
void TPhysGeomRay::SetRay(const TVec3f& s, const TVec3f& d) {
    dGeomRaySet(id(), s.x, s.y, s.z, d.x, d.y, d.z);
}

// ---- geom transform ---------------------------------------------------------------------

TPhysGeomTransform::TPhysGeomTransform(TPhysSpace* space) {
    adopt(ode_transform::create(spaceOf(space)));
}

TPhysGeom* TPhysGeomTransform::GetGeom() {
    return geomWrapper(ode_transform::geom(id()));
}

// Every check comes before the first change, so a refused geom leaves the transform as it was.
// Null empties the transform, and setting the geom it already holds is allowed.
void TPhysGeomTransform::SetGeom(TPhysGeom* geom) {
    const dGeomID transform = id();
    const dGeomID inside = geom != nullptr ? geom->id() : nullptr;
    if (inside == transform) throw PhysicsError("a geom transform cannot hold itself");
    if (geom != nullptr && geom->container() != nullptr && geom->container() != this)
        throw PhysicsError("the geom is already held by another geom transform");
    // The old geom is looked up before ODE's link is overwritten. Its container is cleared before
    // the new one is set; in the other order, setting the same geom again would leave it without a
    // container.
    if (TPhysGeom* previous = geomWrapper(ode_transform::geom(transform))) previous->setContainer(nullptr);
    ode_transform::setGeom(transform, inside);
    if (geom != nullptr) geom->setContainer(this);
}

std::int32_t TPhysGeomTransform::GetCleanup() {
    return ode_transform::cleanup(id());
}
void TPhysGeomTransform::SetCleanup(std::int32_t mode) {
    ode_transform::setCleanup(id(), mode);
}
std::int32_t TPhysGeomTransform::GetInfo() {
    return ode_transform::info(id());
}
void TPhysGeomTransform::SetInfo(std::int32_t mode) {
    ode_transform::setInfo(id(), mode);
}

// Uses handle() rather than id() because either ODE geom may already be gone, and that must not
// raise here. The comparison keeps a different geom that the transform holds by now.
void TPhysGeomTransform::letGo(TPhysGeom& geom) {
    if (handle() != nullptr && geom.handle() != nullptr && ode_transform::geom(handle()) == geom.handle())
        ode_transform::setGeom(handle(), nullptr);
}

}  // namespace kx::physics
