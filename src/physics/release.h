// Destroying ODE objects whose end reaches further than their own wrapper.
//
// ODE destroys more than it is asked to: a space with cleanup on takes its geoms with it, a
// geom transform with cleanup on takes the geom inside, a world takes its bodies and the joints
// outside joint groups. Each function here first makes the wrappers of everything that goes
// forget their ODE handles, so they stay safe to free, and then destroys the object, at once or,
// inside a collision pass where ODE's spaces are locked, when the pass ends.
#pragma once

#include <memory>

#include <ode/collision.h>
#include <ode/objects.h>

namespace kx::physics {

// Data a geom needs as long as its ODE geom exists (triangle arrays, height samples, hulls).
using GeomExtras = std::shared_ptr<void>;

void destroyGeom(dGeomID geom, GeomExtras extras);
void destroySpace(dSpaceID space);
void destroyBody(dBodyID body);
void destroyWorld(dWorldID world);

}  // namespace kx::physics
