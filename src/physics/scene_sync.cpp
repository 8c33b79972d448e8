/*
 * Hands the pose copy to each body in the state's list, in list order.
 */
#include "physics/scene_sync.h"

#include "physics/body.h"
#include "physics/physics_state.h"

namespace kx::physics {

void synchroniseScene(PhysicsState& state) {
    for (TPhysBody* body : state.bodies)
        body->synchronise();
}

}  // namespace kx::physics
