// ODE's error, debug and message handlers. ODE's own argument checks stay on in the installed
// library and would abort the process; its errors are raised as PhysicsError instead (they are
// checked before ODE changes anything), and its messages go to the physics log.
#pragma once

namespace kx::physics {

void installOdeHandlers();

}  // namespace kx::physics
