// The global step functions: a collision pass, a world step and the emptying of the contact group
// per step, then one synchronisation of the attached scene objects.
//
// The step size is clamped to the maximum time step (a size of 0 or less, or not a number, takes
// the maximum) and, for PhysicStep and PhysicQuickStep, to the duration; a step size that is
// still not positive then performs no step, but the scene is still synchronised.
#pragma once

#include <cstdint>

namespace kx::physics {

void PhysicStep(float stepSize, float duration);
void PhysicQuickStep(float stepSize, float duration);
void PhysicStepFast(float stepSize, std::int32_t maxIterations);
void PhysicSetMaxTimeStep(float maxTimeStep);

}  // namespace kx::physics
