/*
 * Wraps one ODE world handle and forwards settings and steps to it. Nearly all the calls fetch the
 * handle through id(), which throws once the world is gone, so a closed world raises an error
 * instead of passing null to ODE. The handle is emptied either by releaseOde, which destroys the
 * world, or by odeObjectGone, which only forgets it. The fast step is a quick step under a
 * temporary iteration count.
 */
#include "physics/world.h"

#include <utility>

#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/release.h"

namespace kx::physics {

TPhysWorld::TPhysWorld() : id_(dWorldCreate()) {}

// The qualified call names this class's version outright, since virtual dispatch in a destructor
// would not reach an override further down.
TPhysWorld::~TPhysWorld() {
    TPhysWorld::releaseOde();
}

// The handle is nulled before destroyWorld runs, so a second release, such as the destructor's
// after an explicit one, does nothing.
void TPhysWorld::releaseOde() {
    if (id_ != nullptr) destroyWorld(std::exchange(id_, nullptr));
}

dWorldID TPhysWorld::id() const {
    if (id_ == nullptr) throw PhysicsError("the physics world is closed");
    return id_;
}

// Overwrites the handle without destroying the world it held; that one has to be released by other
// means beforehand.
void TPhysWorld::rebind(dWorldID id) {
    id_ = id;
}
// For a world already destroyed elsewhere: dropping the handle keeps the destructor from
// destroying it twice.
void TPhysWorld::odeObjectGone() {
    id_ = nullptr;
}

// ODE's dReal is float or double depending on how the library was built, hence the narrowing casts
// in the getters.
float TPhysWorld::GetCFM() {
    return static_cast<float>(dWorldGetCFM(id()));
}
void TPhysWorld::SetCFM(float cfm) {
    dWorldSetCFM(id(), cfm);
}
float TPhysWorld::GetERP() {
    return static_cast<float>(dWorldGetERP(id()));
}
void TPhysWorld::SetERP(float erp) {
    dWorldSetERP(id(), erp);
}

TVec3f TPhysWorld::GetGravity() {
    dVector3 g;
    dWorldGetGravity(id(), g);
    return toVec3f(g);
}

void TPhysWorld::SetGravity(const TVec3f& gravity) {
    dWorldSetGravity(id(), gravity.x, gravity.y, gravity.z);
}

// The force that yields the impulse over one step is impulse / stepSize: an impulse of 2 with a
// step of 0.5 gives a force of 4.
TVec3f TPhysWorld::ImpulseToForce(float stepSize, const TVec3f& impulse) {
    dVector3 force;
    dWorldImpulseToForce(id(), stepSize, impulse.x, impulse.y, impulse.z, force);
    return toVec3f(force);
}

float TPhysWorld::GetContactMaxCorrectingVel() {
    return static_cast<float>(dWorldGetContactMaxCorrectingVel(id()));
}
void TPhysWorld::SetContactMaxCorrectingVel(float velocity) {
    dWorldSetContactMaxCorrectingVel(id(), velocity);
}
float TPhysWorld::GetContactSurfaceLayer() {
    return static_cast<float>(dWorldGetContactSurfaceLayer(id()));
}
void TPhysWorld::SetContactSurfaceLayer(float depth) {
    dWorldSetContactSurfaceLayer(id(), depth);
}

// A world step moves geoms, which ODE refuses inside a collision pass (and cannot recover from).
void TPhysWorld::Step(float stepSize) {
    requireNoCollision("Step");
    dWorldStep(id(), stepSize);
}

void TPhysWorld::QuickStep(float stepSize) {
    requireNoCollision("QuickStep");
    dWorldQuickStep(id(), stepSize);
}

void TPhysWorld::StepFast1(float stepSize, std::int32_t maxIterations) {
    requireNoCollision("StepFast1");
    stepFast(id(), stepSize, maxIterations);
}

void stepFast(dWorldID world, float stepSize, std::int32_t maxIterations) {
    if (maxIterations < 1) throw PhysicsError("the fast step needs at least one iteration");
    // The iteration count is a lasting setting of the world, so it is borrowed for this step only:
    // a world set to 20 and stepped with 5 is back at 20 afterwards.
    const int saved = dWorldGetQuickStepNumIterations(world);
    dWorldSetQuickStepNumIterations(world, maxIterations);
    // An exception out of the step must not leave the borrowed count in place for later quick
    // steps.
    try {
        dWorldQuickStep(world, stepSize);
    } catch (...) {
        dWorldSetQuickStepNumIterations(world, saved);
        throw;
    }
    dWorldSetQuickStepNumIterations(world, saved);
}

std::int32_t TPhysWorld::GetQuickStepNumIterations() {
    return dWorldGetQuickStepNumIterations(id());
}
void TPhysWorld::SetQuickStepNumIterations(std::int32_t iterations) {
    dWorldSetQuickStepNumIterations(id(), iterations);
}
float TPhysWorld::GetQuickStepW() {
    return static_cast<float>(dWorldGetQuickStepW(id()));
}
void TPhysWorld::SetQuickStepW(float overRelaxation) {
    dWorldSetQuickStepW(id(), overRelaxation);
}

// The id() call is there only for its exception, so this value answers on a closed world like the
// settings that ODE holds.
std::int32_t TPhysWorld::GetAutoEnableDepthSF1() {
    id();
    return autoEnableDepth_;
}

void TPhysWorld::SetAutoEnableDepthSF1(std::int32_t depth) {
    id();
    autoEnableDepth_ = depth;
}

// The auto-disable settings of a world are the defaults ODE gives to bodies created afterwards;
// bodies that already exist keep their own.
float TPhysWorld::GetAutoDisableLinearThreshold() {
    return static_cast<float>(dWorldGetAutoDisableLinearThreshold(id()));
}
void TPhysWorld::SetAutoDisableLinearThreshold(float threshold) {
    dWorldSetAutoDisableLinearThreshold(id(), threshold);
}
float TPhysWorld::GetAutoDisableAngularThreshold() {
    return static_cast<float>(dWorldGetAutoDisableAngularThreshold(id()));
}
void TPhysWorld::SetAutoDisableAngularThreshold(float threshold) {
    dWorldSetAutoDisableAngularThreshold(id(), threshold);
}
std::int32_t TPhysWorld::GetAutoDisableSteps() {
    return dWorldGetAutoDisableSteps(id());
}
void TPhysWorld::SetAutoDisableSteps(std::int32_t steps) {
    dWorldSetAutoDisableSteps(id(), steps);
}
float TPhysWorld::GetAutoDisableTime() {
    return static_cast<float>(dWorldGetAutoDisableTime(id()));
}
void TPhysWorld::SetAutoDisableTime(float time) {
    dWorldSetAutoDisableTime(id(), time);
}
bool TPhysWorld::GetAutoDisableFlag() {
    return dWorldGetAutoDisableFlag(id()) != 0;
}
void TPhysWorld::SetAutoDisableFlag(bool flag) {
    dWorldSetAutoDisableFlag(id(), flag ? 1 : 0);
}

}  // namespace kx::physics
