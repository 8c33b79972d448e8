// PhysicInitialize and the end of physics with the process.
#pragma once

namespace kx::physics {

struct PhysicsState;

// Opens ODE (closing it first when it was open) with a fresh world, collision space (a hash
// space) and contact group of 8192 joints. Every ODE object made before is destroyed and every
// wrapper of one is left without it, so it is safe to free later; the process-wide world, space
// and contact group keep their wrappers, which scripts hold as WORLD, SPACE and CONTACTGROUP, and
// receive the new ODE objects. ODE's random generator starts from seed 0, so runs repeat.
// False when ODE cannot be opened.
bool PhysicInitialize();

// Destroys every ODE object and wrapper and closes ODE.
void closePhysics(PhysicsState& state);

// The player's shutdown: physics closes and lets go of the log, the handle table and the contact
// callback.
void endPhysics();

}  // namespace kx::physics
