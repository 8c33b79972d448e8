/*
 * Wraps one ODE rigid body for scripts and ties it to a scene object. The constructor creates the
 * ODE body, stores the wrapper in its user data and joins the shared body list, while SetObj
 * records the attachment in the shared physics state. Script calls then reach ODE through id(),
 * which throws once the ODE body is gone. After a step, synchronise carries the pose from ODE to
 * the object and widens the swept box. Teardown runs the other way: leave the list, cut the user
 * data, destroy the ODE body, then let go of the object, the handle and the mass.
 */
#include "physics/body.h"

#include <algorithm>
#include <utility>

#include "core/handle_table.h"
#include "scene/obj.h"

#include "physics/arguments.h"
#include "physics/mass.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/release.h"
#include "physics/world.h"

namespace kx::physics {

namespace {

using OdeVectorOfPoint = void (*)(dBodyID, dReal, dReal, dReal, dVector3);

// The ODE point and vector queries share one signature and write into a caller's buffer, so a
// single helper serves them all and returns the result by value.
TVec3f pointQuery(dBodyID body, OdeVectorOfPoint query, const TVec3f& p) {
    dVector3 result;
    query(body, p.x, p.y, p.z, result);
    return toVec3f(result);
}

// Gives 0, the script's nil handle, when no handle table is set or the pointer is null.
std::int32_t handleFor(core::HandleKind kind, void* pointer) {
    core::HandleTable* handles = physicsState().handles;
    return handles != nullptr && pointer != nullptr ? handles->add(kind, pointer) : 0;
}

// The listed flag guards the erase: passing end() to it would be undefined. Erasing in place keeps
// the others in creation order. A list emptied elsewhere must have its bodies unlisted, or the
// search here finds nothing.
void leaveBodyList(TPhysBody& body) {
    if (!body.listed()) return;
    auto& bodies = physicsState().bodies;
    bodies.erase(std::find(bodies.begin(), bodies.end(), &body));
    body.unlist();
}

}  // namespace

// Also null for a body whose wrapper has released it, because releaseOde clears the user data
// before ODE destroys the body.
TPhysBody* bodyWrapper(dBodyID body) {
    return body != nullptr ? static_cast<TPhysBody*>(dBodyGetData(body)) : nullptr;
}

// Throws PhysicsError for a nil or closed world before anything is created. A body made when the
// list is full still exists in ODE but stays unlisted, so list-driven synchronising passes it by.
TPhysBody::TPhysBody(TPhysWorld* world) : id_(dBodyCreate(required(world, "the world of a body").id())) {
    dBodySetData(id_, this);
    mass_ = new TPhysMass(this);
    auto& bodies = physicsState().bodies;
    if (bodies.size() < kMaxListedBodies) {
        bodies.push_back(this);
        listed_ = true;
    }
}

// The qualified call makes plain that no override of a derived class runs here. The object is
// detached while this wrapper still exists, so its Data no longer names a dead body.
TPhysBody::~TPhysBody() {
    TPhysBody::releaseOde();
    detachObject();
    // The wrapper does not store its handle, so the table looks it up by pointer and kind.
    if (core::HandleTable* handles = physicsState().handles)
        handles->release(handles->handleOf(this, core::HandleKind::PhysicsBody));
    delete mass_;
}

// Can be called repeatedly: the second call finds no id and stops. The user data is cleared first
// because a body freed during a collision pass stays in ODE until the pass ends, and bodyWrapper
// must not return this wrapper meanwhile.
void TPhysBody::releaseOde() {
    leaveBodyList(*this);
    if (id_ == nullptr) return;
    dBodySetData(id_, nullptr);
    destroyBody(std::exchange(id_, nullptr));
}

// For a body that ODE has already destroyed: it only forgets the id, since any ODE call on it
// would touch freed memory.
void TPhysBody::odeObjectGone() {
    leaveBodyList(*this);
    id_ = nullptr;
}

dBodyID TPhysBody::id() const {
    if (id_ == nullptr) throw PhysicsError("the body belongs to a closed physics world");
    return id_;
}

// The comparison keeps the current mass when a different wrapper reports its end. After a match,
// GetMass builds a new one.
void TPhysBody::forgetMass(TPhysMass* mass) {
    if (mass_ == mass) mass_ = nullptr;
}

// The Add calls accumulate until the next world step, which clears the sums. "Rel" before Force or
// Torque means the vector is in body axes; "RelPos" means the point is in body coordinates.
void TPhysBody::AddForce(const TVec3f& f) {
    dBodyAddForce(id(), f.x, f.y, f.z);
}
void TPhysBody::AddForceAtPos(const TVec3f& f, const TVec3f& p) {
    dBodyAddForceAtPos(id(), f.x, f.y, f.z, p.x, p.y, p.z);
}
void TPhysBody::AddForceAtRelPos(const TVec3f& f, const TVec3f& p) {
    dBodyAddForceAtRelPos(id(), f.x, f.y, f.z, p.x, p.y, p.z);
}
void TPhysBody::AddRelForce(const TVec3f& f) {
    dBodyAddRelForce(id(), f.x, f.y, f.z);
}
void TPhysBody::AddRelForceAtPos(const TVec3f& f, const TVec3f& p) {
    dBodyAddRelForceAtPos(id(), f.x, f.y, f.z, p.x, p.y, p.z);
}
void TPhysBody::AddRelForceAtRelPos(const TVec3f& f, const TVec3f& p) {
    dBodyAddRelForceAtRelPos(id(), f.x, f.y, f.z, p.x, p.y, p.z);
}
void TPhysBody::AddRelTorque(const TVec3f& t) {
    dBodyAddRelTorque(id(), t.x, t.y, t.z);
}
void TPhysBody::AddTorque(const TVec3f& t) {
    dBodyAddTorque(id(), t.x, t.y, t.z);
}

void TPhysBody::Enable() {
    dBodyEnable(id());
}
void TPhysBody::Disable() {
    dBodyDisable(id());
}
bool TPhysBody::IsEnabled() {
    return dBodyIsEnabled(id()) != 0;
}

TVec3f TPhysBody::GetAngularVel() {
    return toVec3f(dBodyGetAngularVel(id()));
}
void TPhysBody::SetAngularVel(const TVec3f& v) {
    dBodySetAngularVel(id(), v.x, v.y, v.z);
}
TVec3f TPhysBody::GetLinearVel() {
    return toVec3f(dBodyGetLinearVel(id()));
}
void TPhysBody::SetLinearVel(const TVec3f& v) {
    dBodySetLinearVel(id(), v.x, v.y, v.z);
}
TVec3f TPhysBody::GetForce() {
    return toVec3f(dBodyGetForce(id()));
}
// Replaces the accumulated force instead of adding to it: after AddForce of 3 and then SetForce of
// 5 on one axis, the sum is 5.
void TPhysBody::SetForce(const TVec3f& f) {
    dBodySetForce(id(), f.x, f.y, f.z);
}
TVec3f TPhysBody::GetTorque() {
    return toVec3f(dBodyGetTorque(id()));
}
void TPhysBody::SetTorque(const TVec3f& t) {
    dBodySetTorque(id(), t.x, t.y, t.z);
}

// Moving a body moves its geoms, which ODE refuses halfway through while a collision pass runs.
TVec3f TPhysBody::GetPosition() {
    return toVec3f(dBodyGetPosition(id()));
}
void TPhysBody::SetPosition(const TVec3f& p) {
    requireNoCollision("SetPosition");
    dBodySetPosition(id(), p.x, p.y, p.z);
}

TMat4f TPhysBody::GetRotation() {
    return toMat4f(dBodyGetRotation(id()));
}
// The check comes before any change, so a refused call leaves the rotation as it was.
void TPhysBody::SetRotation(const TMat4f& rotation) {
    requireNoCollision("SetRotation");
    dMatrix3 r;
    toOde(rotation, r);
    dBodySetRotation(id(), r);
}

TQuat4f TPhysBody::GetQuaternion() {
    return toQuat4f(dBodyGetQuaternion(id()));
}
void TPhysBody::SetQuaternion(const TQuat4f& quaternion) {
    requireNoCollision("SetQuaternion");
    dQuaternion q;
    toOde(quaternion, q);
    dBodySetQuaternion(id(), q);
}

TVec3f TPhysBody::GetFiniteRotationAxis() {
    dVector3 axis;
    dBodyGetFiniteRotationAxis(id(), axis);
    return toVec3f(axis);
}
void TPhysBody::SetFiniteRotationAxis(const TVec3f& a) {
    dBodySetFiniteRotationAxis(id(), a.x, a.y, a.z);
}
std::int32_t TPhysBody::GetFiniteRotationMode() {
    return dBodyGetFiniteRotationMode(id());
}
void TPhysBody::SetFiniteRotationMode(std::int32_t mode) {
    dBodySetFiniteRotationMode(id(), mode);
}
std::int32_t TPhysBody::GetGravityMode() {
    return dBodyGetGravityMode(id());
}
void TPhysBody::SetGravityMode(std::int32_t mode) {
    dBodySetGravityMode(id(), mode);
}

std::int32_t TPhysBody::GetNumJoints() {
    return dBodyGetNumJoints(id());
}

// Valid indices run from 0 to the joint count less one: with two joints, 2 and -1 both give 0.
std::int32_t TPhysBody::GetJoint(std::int32_t index) {
    const dBodyID body = id();
    if (index < 0 || index >= dBodyGetNumJoints(body)) return 0;
    return handleFor(core::HandleKind::PhysicsJoint, dBodyGetJoint(body, index));
}

TVec3f TPhysBody::GetPointVel(const TVec3f& p) {
    return pointQuery(id(), dBodyGetPointVel, p);
}
// Takes a world point and returns it in body coordinates; GetRelPointPos is the inverse.
TVec3f TPhysBody::GetPosRelPoint(const TVec3f& p) {
    return pointQuery(id(), dBodyGetPosRelPoint, p);
}
TVec3f TPhysBody::GetRelPointPos(const TVec3f& p) {
    return pointQuery(id(), dBodyGetRelPointPos, p);
}
TVec3f TPhysBody::GetRelPointVel(const TVec3f& p) {
    return pointQuery(id(), dBodyGetRelPointVel, p);
}
TVec3f TPhysBody::VectorFromWorld(const TVec3f& v) {
    return pointQuery(id(), dBodyVectorFromWorld, v);
}
TVec3f TPhysBody::VectorToWorld(const TVec3f& v) {
    return pointQuery(id(), dBodyVectorToWorld, v);
}

float TPhysBody::GetAutoDisableLinearThreshold() {
    return static_cast<float>(dBodyGetAutoDisableLinearThreshold(id()));
}
void TPhysBody::SetAutoDisableLinearThreshold(float threshold) {
    dBodySetAutoDisableLinearThreshold(id(), threshold);
}
float TPhysBody::GetAutoDisableAngularThreshold() {
    return static_cast<float>(dBodyGetAutoDisableAngularThreshold(id()));
}
void TPhysBody::SetAutoDisableAngularThreshold(float threshold) {
    dBodySetAutoDisableAngularThreshold(id(), threshold);
}
std::int32_t TPhysBody::GetAutoDisableSteps() {
    return dBodyGetAutoDisableSteps(id());
}
void TPhysBody::SetAutoDisableSteps(std::int32_t steps) {
    dBodySetAutoDisableSteps(id(), steps);
}
float TPhysBody::GetAutoDisableTime() {
    return static_cast<float>(dBodyGetAutoDisableTime(id()));
}
void TPhysBody::SetAutoDisableTime(float time) {
    dBodySetAutoDisableTime(id(), time);
}
bool TPhysBody::GetAutoDisableFlag() {
    return dBodyGetAutoDisableFlag(id()) != 0;
}
void TPhysBody::SetAutoDisableFlag(bool flag) {
    dBodySetAutoDisableFlag(id(), flag ? 1 : 0);
}
void TPhysBody::SetAutoDisableDefaults() {
    dBodySetAutoDisableDefaults(id());
}

// The same wrapper is returned until it is freed, so each call overwrites unapplied edits in it
// with ODE's values.
TPhysMass* TPhysBody::GetMass() {
    if (mass_ == nullptr)
        mass_ = new TPhysMass(this);
    else
        mass_->readFromBody();
    return mass_;
}

void TPhysBody::SetMass(TPhysMass* mass) {
    // The record is copied before GetMass runs. When a script passes the body's own mass, GetMass
    // would refresh it from ODE and lose the script's edits.
    const dMass record = required(mass, "the mass").record();
    TPhysMass* own = GetMass();
    own->setRecord(record);
    own->apply();
}

// Detaching first clears the old object's Data and its attachment entry, also when the same object
// is set again. The swept box is left alone, so call ResetPositionDifference to start it at the
// new object.
void TPhysBody::SetObj(scene::TObj* obj) {
    detachObject();
    obj_ = obj;
    if (obj == nullptr) return;
    obj->Data = static_cast<std::uint32_t>(handleFor(core::HandleKind::PhysicsBody, this));
    physicsState().attachments.emplace(obj, this);
}

void TPhysBody::detachObject() {
    if (obj_ == nullptr) return;
    obj_->Data = 0;
    auto& attachments = physicsState().attachments;
    // Several bodies may be attached to one object, so only the entry naming this body goes. The
    // loop must stop after the erase, which invalidates the iterator.
    const auto [first, last] = attachments.equal_range(obj_);
    for (auto it = first; it != last; ++it)
        if (it->second == this) {
            attachments.erase(it);
            break;
        }
    obj_ = nullptr;
}

void TPhysBody::ResetPositionDifference() {
    if (obj_ != nullptr) minPosition_ = maxPosition_ = obj_->Position;
}

// Measures per axis, not as a distance: a box from (0, 0, 0) to (1, 3, 2) gives 3.
float TPhysBody::GetMaxPositionDifference() {
    if (obj_ == nullptr) return 0;
    return std::max(
        {maxPosition_.x - minPosition_.x, maxPosition_.y - minPosition_.y, maxPosition_.z - minPosition_.z});
}

// Tests id_ directly because id() would throw for a closed body, which is simply skipped here.
// With x swept from 1 to 2, a new x of 2.5 raises only the maximum, making that extent 1.5.
void TPhysBody::synchronise() {
    if (obj_ == nullptr || id_ == nullptr) return;
    const TVec3f p = toVec3f(dBodyGetPosition(id_));
    obj_->Position = p;
    obj_->RMatrix = toMat4f(dBodyGetRotation(id_));
    minPosition_ = {std::min(minPosition_.x, p.x), std::min(minPosition_.y, p.y),
                    std::min(minPosition_.z, p.z)};
    maxPosition_ = {std::max(maxPosition_.x, p.x), std::max(maxPosition_.y, p.y),
                    std::max(maxPosition_.z, p.z)};
}

}  // namespace kx::physics
