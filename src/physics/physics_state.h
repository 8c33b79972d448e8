// The process-wide physics state: the world, collision space and contact group that
// PhysicInitialize creates, the maximum time step, the list of bodies synchronised with scene
// objects, the contact callback, and the bookkeeping that keeps every wrapper safe to use: the
// live wrappers, whether ODE is open, and the ODE objects whose destruction waits for the end of
// a collision pass.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/object.h"
#include "physics/phys_object.h"
#include "physics/surface.h"

namespace kx::core {
class HandleTable;
}

namespace kx::physics {

class TPhysBody;
class TPhysGeom;
class TPhysJointGroup;
class TPhysSpace;
class TPhysWorld;

// OnPhysContact: the two geoms of a touching pair and the surface chosen for it, which the
// callback may change for this pair.
using ContactCallback = std::function<void(TPhysGeom* geom1, TPhysGeom* geom2, TPhysSurface& surface)>;
using LogSink = std::function<void(std::string_view line)>;

inline constexpr std::size_t kMaxListedBodies = 4096;

struct PhysicsState {
    PhysicsState();
    PhysicsState(const PhysicsState&) = delete;
    PhysicsState& operator=(const PhysicsState&) = delete;
    ~PhysicsState();

    PhysRef<TPhysWorld> world;
    PhysRef<TPhysSpace> space;
    PhysRef<TPhysJointGroup> contactGroup;
    float maxTimeStep = 0.1f;
    std::vector<TPhysBody*> bodies;  // creation order; the ones synchronised after each step
    ContactCallback contactCallback;
    LogSink log;
    // Where the integers scripts receive for ODE joints and bodies come from (the registration's).
    core::HandleTable* handles = nullptr;

    // The scene objects bodies move, each with its bodies; a destroyed object leaves them.
    std::unordered_multimap<const core::TObject*, TPhysBody*> attachments;
    core::DestroyedSubscription objectDestroyed;

    LiveObjects live;
    bool odeOpen = false;
    // Set while the collision pass runs: ODE's spaces are locked then, so geoms, spaces, bodies
    // and worlds freed by the contact event are destroyed when the pass ends.
    bool colliding = false;
    std::vector<std::function<void()>> pendingReleases;
};

PhysicsState& physicsState();

// Refusals, raised as PhysicsError.
void requireOde();
void requireNoCollision(const char* operation);

// Runs `release` now, or when the running collision pass ends.
void releaseWhenSafe(std::function<void()> release);
void runPendingReleases();

// Writes a line to the physics log sink, when one is connected.
void physicsLog(std::string_view line);

}  // namespace kx::physics
