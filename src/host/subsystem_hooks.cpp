#include "host/subsystem_hooks.h"

#include "render/gl/register_gl.h"

namespace kx::host {

void connectSubsystemsToContext(GLContextHooks& hooks) {
    hooks.contextCreated = [] { render::glContextCreated(); };
}

StartupHooks subsystemStartupHooks() {
    return {};
}

}  // namespace kx::host
