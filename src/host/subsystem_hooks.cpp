#include "host/subsystem_hooks.h"

#include "render/gl/register_gl.h"
#ifdef KX_WITH_PHYSICS
#include "physics/initialize.h"
#include "physics/register_physics.h"
#endif

namespace kx::host {

void connectSubsystemsToContext(GLContextHooks& hooks) {
    hooks.contextCreated = [] { render::glContextCreated(); };
}

StartupHooks subsystemStartupHooks() {
    StartupHooks hooks;
#ifdef KX_WITH_PHYSICS
    // The package's physics library is for another platform: the linked ODE is used.
    hooks.initPhysics = [](const Package&, const LogFile&) { return physics::PhysicInitialize(); };
    hooks.publishScene = [](const PublishObject& publish) { physics::publishPhysics(publish); };
    hooks.eventsConnected = [](script::TPSExec& engine) { physics::connectContactEvent(engine); };
    hooks.eventsDisconnected = [] { physics::disconnectContactEvent(); };
    hooks.shutdown = [] { physics::endPhysics(); };
#endif
    return hooks;
}

}  // namespace kx::host
