#include "physics/collision_pass.h"

#include <exception>

#include <ode/collision.h>
#include <ode/objects.h>

#include "physics/geom.h"
#include "physics/joint_group.h"
#include "physics/physics_state.h"
#include "physics/space.h"
#include "physics/surface.h"
#include "physics/world.h"

namespace kx::physics {

namespace {

constexpr int kMaxContacts = 32;

// Where contact joints go: the process world and contact group, read once per pass and again
// after each contact event (which may free either); null when there is none.
struct ContactTarget {
    dWorldID world = nullptr;
    dJointGroupID group = nullptr;
};

ContactTarget contactTarget(const PhysicsState& state) {
    const TPhysWorld* world = state.world.get();
    const TPhysJointGroup* group = state.contactGroup.get();
    if (world == nullptr || !world->alive() || group == nullptr || !group->alive()) return {};
    return {world->id(), group->id()};
}

struct Pass {
    PhysicsState& state;
    ContactTarget target;
    std::exception_ptr error;
};

bool keptApart(dBodyID b1, dBodyID b2) {
    return b1 != nullptr && b2 != nullptr &&
           (b1 == b2 || dAreConnectedExcluding(b1, b2, dJointTypeContact) != 0);
}

// A contact joint needs both bodies in the world the contacts are made in.
bool inWorld(dBodyID body, dWorldID world) {
    return body == nullptr || dBodyGetWorld(body) == world;
}

void collidePair(Pass& pass, dGeomID o1, dGeomID o2) {
    const dBodyID b1 = dGeomGetBody(o1);
    const dBodyID b2 = dGeomGetBody(o2);
    if (keptApart(b1, b2)) return;
    TPhysGeom* g1 = geomWrapper(o1);
    TPhysGeom* g2 = geomWrapper(o2);
    if (g1 == nullptr || g2 == nullptr) return;  // freed during this pass
    if (!g1->hasShape() || !g2->hasShape()) return;
    dContact contacts[kMaxContacts];
    const int count = dCollide(o1, o2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
    if (count == 0) return;
    TPhysSurface surface = g2->surface().Priority > g1->surface().Priority ? g2->surface() : g1->surface();
    if (pass.state.contactCallback) {
        pass.state.contactCallback(g1, g2, surface);
        // The bodies and geoms the event freed are still in ODE until the pass ends.
        pass.target = contactTarget(pass.state);
    }
    const ContactTarget& target = pass.target;
    if (target.world == nullptr || !inWorld(b1, target.world) || !inWorld(b2, target.world)) return;
    const dSurfaceParameters parameters = surfaceParameters(surface);
    for (int i = 0; i < count; ++i) {
        contacts[i].surface = parameters;
        dJointAttach(dJointCreateContact(target.world, target.group, &contacts[i]), b1, b2);
    }
}

void nearCallback(void* data, dGeomID o1, dGeomID o2) {
    Pass& pass = *static_cast<Pass*>(data);
    if (pass.error) return;
    try {
        if (dGeomIsSpace(o1) || dGeomIsSpace(o2))
            dSpaceCollide2(o1, o2, data, nearCallback);
        else
            collidePair(pass, o1, o2);
    } catch (...) {
        // Nothing may leave through ODE's collision loop: it would stay locked.
        pass.error = std::current_exception();
    }
}

// The pairs of the space, then those inside each space in it.
void collideSpace(Pass& pass, dSpaceID space) {
    dSpaceCollide(space, &pass, nearCallback);
    for (int i = 0, count = dSpaceGetNumGeoms(space); i < count && !pass.error; ++i) {
        const dGeomID geom = dSpaceGetGeom(space, i);
        if (dGeomIsSpace(geom)) collideSpace(pass, reinterpret_cast<dSpaceID>(geom));
    }
}

}  // namespace

void runCollisionPass(PhysicsState& state) {
    TPhysSpace* space = state.space.get();
    if (space == nullptr || !space->alive()) return;
    Pass pass{state, contactTarget(state), nullptr};
    state.colliding = true;
    try {
        collideSpace(pass, space->id());
    } catch (...) {
        pass.error = std::current_exception();
    }
    state.colliding = false;
    runPendingReleases();
    if (pass.error) std::rethrow_exception(pass.error);
}

}  // namespace kx::physics
