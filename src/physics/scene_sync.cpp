#include "physics/scene_sync.h"

#include "physics/physics_state.h"

namespace kx::physics {

void synchroniseScene(PhysicsState&) {}

}  // namespace kx::physics
