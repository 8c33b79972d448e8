/*
 * Advances the global world on behalf of scripts. The entry points check the state and clamp the
 * step size, then stepOnce runs the collision pass, lets a solver callback advance the world and
 * empties the contact group. The state is shared with the collision pass, which may end the world,
 * so the world is looked up again after each pass.
 */
#include "physics/stepping.h"

#include <ode/objects.h>

#include "physics/collision_pass.h"
#include "physics/joint_group.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/scene_sync.h"
#include "physics/world.h"

namespace kx::physics {

namespace {

enum class Solver { Step, QuickStep };

float clampedStep(const PhysicsState& state, float stepSize) {
    // Written as a negated comparison because NaN fails every ordering test. With a maximum of
    // 0.05, sizes 0.2, -1 and NaN all give 0.05, while 0.02 stays.
    return !(stepSize > 0) || stepSize > state.maxTimeStep ? state.maxTimeStep : stepSize;
}

PhysicsState& steppableState(const char* operation) {
    PhysicsState& state = physicsState();
    requireNoCollision(operation);
    if (!state.world || !state.world->alive())
        throw PhysicsError(std::string(operation) + ": there is no physics world");
    return state;
}

void emptyContacts(PhysicsState& state) {
    if (TPhysJointGroup* group = state.contactGroup.get(); group != nullptr && group->alive()) group->Empty();
}

// One collision pass and whatever advances the world; false when the world went away meanwhile.
template <typename Advance>
bool stepOnce(PhysicsState& state, Advance advance) {
    try {
        runCollisionPass(state);
    } catch (...) {
        // Contacts made before the failure must not survive into the next step.
        emptyContacts(state);
        throw;
    }
    TPhysWorld* world = state.world.get();
    if (world == nullptr || !world->alive()) {
        emptyContacts(state);
        return false;
    }
    advance(world->id());
    emptyContacts(state);
    return true;
}

void stepFor(const char* operation, float stepSize, float duration, Solver solver) {
    PhysicsState& state = steppableState(operation);
    stepSize = clampedStep(state, stepSize);
    // A duration of 0 or less makes the step size non-positive too, which skips the loop; with a
    // zero step, t would never advance.
    if (stepSize > duration) stepSize = duration;
    if (stepSize > 0) {
        const auto advance = [&](dWorldID world) {
            if (solver == Solver::Step)
                dWorldStep(world, stepSize);
            else
                dWorldQuickStep(world, stepSize);
        };
        // Steps are all the same size, so the last may pass the duration: 0.25 over 0.6 runs at t
        // = 0, 0.25 and 0.5, advancing 0.75.
        for (float t = 0; t < duration; t += stepSize)
            if (!stepOnce(state, advance)) break;
    }
    synchroniseScene(state);
}

}  // namespace

void PhysicStep(float stepSize, float duration) {
    stepFor("PhysicStep", stepSize, duration, Solver::Step);
}

void PhysicQuickStep(float stepSize, float duration) {
    stepFor("PhysicQuickStep", stepSize, duration, Solver::QuickStep);
}

void PhysicStepFast(float stepSize, std::int32_t maxIterations) {
    PhysicsState& state = steppableState("PhysicStepFast");
    stepSize = clampedStep(state, stepSize);
    if (stepSize > 0) stepOnce(state, [&](dWorldID world) { stepFast(world, stepSize, maxIterations); });
    synchroniseScene(state);
}

void PhysicSetMaxTimeStep(float maxTimeStep) {
    // Takes effect at the next clamp. A maximum of 0 or less is returned for every step size, so
    // no steps run while it is set.
    physicsState().maxTimeStep = maxTimeStep;
}

}  // namespace kx::physics
