/*
 * Starts, restarts and shuts down ODE together with the process-wide contact group, world and
 * space. A restart releases the ODE objects but keeps the wrappers, then binds the three shared
 * ones to new ODE objects; closing deletes the wrappers too. In both cases the objects go before
 * dCloseODE.
 */
#include "physics/initialize.h"

#include <ode/misc.h>
#include <ode/odeinit.h>

#include "core/handle_table.h"
#include "physics/body.h"
#include "physics/joint_group.h"
#include "physics/ode_messages.h"
#include "physics/physics_state.h"
#include "physics/space.h"
#include "physics/world.h"

namespace kx::physics {

namespace {

constexpr int kContactGroupSize = 8192;
// Ranks run from 0 to 6; an object with a higher rank would never be released.
constexpr int kReleaseRanks = 7;

void releaseAll(PhysicsState& state) {
    for (TPhysBody* body : state.bodies)
        body->unlist();
    state.bodies.clear();
    // One pass over the live list per rank gives the release order, geoms (rank 0) first.
    for (int rank = 0; rank < kReleaseRanks; ++rank)
        for (PhysObject* object = state.live.first(); object != nullptr; object = object->nextLive())
            if (object->releaseRank() == rank) object->releaseOde();
}

// Rebinding an existing wrapper keeps references to it valid across a restart.
void createProcessObjects(PhysicsState& state) {
    if (TPhysJointGroup* group = state.contactGroup.get())
        group->rebind(dJointGroupCreate(kContactGroupSize));
    else
        state.contactGroup = new TPhysJointGroup(kContactGroupSize);
    if (TPhysWorld* world = state.world.get())
        world->rebind(dWorldCreate());
    else
        state.world = new TPhysWorld;
    if (TPhysSpace* space = state.space.get())
        space->rebind(dHashSpaceCreate(nullptr));
    else
        state.space = new TPhysHashSpace(nullptr);
}

}  // namespace

bool PhysicInitialize() {
    PhysicsState& state = physicsState();
    requireNoCollision("PhysicInitialize");
    releaseAll(state);
    // Every ODE joint is gone, and with it whatever a joint handle named.
    if (state.handles != nullptr) state.handles->releaseKind(core::HandleKind::PhysicsJoint);
    if (state.odeOpen) dCloseODE();
    state.odeOpen = dInitODE2(0) != 0;
    // On failure the old objects are already released and nothing is rebound.
    if (!state.odeOpen) return false;
    installOdeHandlers();
    // A fixed seed starts ODE's random sequence at the same point after every initialisation.
    dRandSetSeed(0);
    createProcessObjects(state);
    return true;
}

void closePhysics(PhysicsState& state) {
    releaseAll(state);
    // Relies on deletion taking the object off the list, as the head is read anew each time.
    while (PhysObject* object = state.live.first())
        delete object;
    if (state.odeOpen) dCloseODE();
    state.odeOpen = false;
}

void endPhysics() {
    PhysicsState& state = physicsState();
    closePhysics(state);
    state.contactCallback = nullptr;
    state.log = nullptr;
    state.handles = nullptr;
}

}  // namespace kx::physics
