#include "physics/release.h"

#include <utility>
#include <vector>

#include "physics/body.h"
#include "physics/geom.h"
#include "physics/joint.h"
#include "physics/ode_transform.h"
#include "physics/physics_state.h"
#include "physics/space.h"

namespace kx::physics {

namespace {

void forgetTree(dGeomID geom, std::vector<GeomExtras>& keep);

// What ODE destroys together with this geom or space: the contents of a space and the geom in
// a transform, when their cleanup is on.
void forgetContents(dGeomID geom, std::vector<GeomExtras>& keep) {
    if (dGeomIsSpace(geom)) {
        const auto space = reinterpret_cast<dSpaceID>(geom);
        if (dSpaceGetCleanup(space) == 0) return;
        for (int i = 0, count = dSpaceGetNumGeoms(space); i < count; ++i)
            forgetTree(dSpaceGetGeom(space, i), keep);
    } else if (dGeomGetClass(geom) == dGeomTransformClass && ode_transform::cleanup(geom) != 0) {
        if (const dGeomID inside = ode_transform::geom(geom)) forgetTree(inside, keep);
    }
}

// The wrappers of a geom ODE is about to destroy, and of everything going with it, forget their
// ODE objects; `keep` collects what those geoms need until ODE has destroyed them.
void forgetTree(dGeomID geom, std::vector<GeomExtras>& keep) {
    forgetContents(geom, keep);
    if (dGeomIsSpace(geom)) {
        if (TPhysSpace* wrapper = spaceWrapper(reinterpret_cast<dSpaceID>(geom))) wrapper->odeObjectGone();
        dGeomSetData(geom, nullptr);
    } else if (TPhysGeom* wrapper = geomWrapper(geom)) {
        keep.push_back(wrapper->forget());
    }
}

}  // namespace

void destroyGeom(dGeomID geom, GeomExtras extras) {
    std::vector<GeomExtras> keep{std::move(extras)};
    forgetContents(geom, keep);
    releaseWhenSafe([geom, keep] { dGeomDestroy(geom); });
}

void destroySpace(dSpaceID space) {
    const auto geom = reinterpret_cast<dGeomID>(space);
    std::vector<GeomExtras> keep;
    forgetContents(geom, keep);
    dGeomSetData(geom, nullptr);
    releaseWhenSafe([space, keep] { dSpaceDestroy(space); });
}

void destroyBody(dBodyID body) {
    releaseWhenSafe([body] { dBodyDestroy(body); });
}

void destroyWorld(dWorldID world) {
    for (PhysObject* object = physicsState().live.first(); object != nullptr; object = object->nextLive()) {
        if (auto* body = dynamic_cast<TPhysBody*>(object); body != nullptr && body->alive()) {
            if (dBodyGetWorld(body->id()) == world) body->odeObjectGone();
        } else if (auto* joint = dynamic_cast<TPhysJoint*>(object);
                   joint != nullptr && joint->world() == world) {
            joint->odeObjectGone();
        }
    }
    releaseWhenSafe([world] { dWorldDestroy(world); });
}

}  // namespace kx::physics
