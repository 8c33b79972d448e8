// Copies the pose of every listed body into its attached scene object after a global step.
#pragma once

namespace kx::physics {

struct PhysicsState;

void synchroniseScene(PhysicsState& state);

}  // namespace kx::physics
