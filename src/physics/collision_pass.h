// The collision pass of the global step functions.
//
// Every pair of geoms in the collision space that may touch is collided; a space inside it is
// not a geom to collide but a group whose contents meet the rest (and each other) pair by pair,
// so every pair is seen once. Per touching pair, unless both geoms sit on one body or on two
// bodies joined by a joint (other than a contact): up to 32 contacts; the surface of the geom
// with the higher priority (on a tie the first geom's), handed to OnPhysContact once for the
// pair to change; one contact joint per contact in the contact group, joining the two bodies.
//
// An error of the contact event (or of ODE) stops the pass: the remaining pairs are not
// collided and the error is raised once the pass has ended and ODE's spaces are unlocked.
#pragma once

namespace kx::physics {

struct PhysicsState;

void runCollisionPass(PhysicsState& state);

}  // namespace kx::physics
