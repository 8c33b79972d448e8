// The subsystems' part of every OpenGL context creation and of the player's start-up and shutdown.
// A subsystem joins here once; the registration of its script names is in subsystems.h.
#pragma once

#include "host/form_gl.h"
#include "host/startup_hooks.h"

namespace kx::host {

// Entry points, renderer start-up, rebuilds after a context recreation, scene drawing.
void connectSubsystemsToContext(GLContextHooks& hooks);

StartupHooks subsystemStartupHooks();

}  // namespace kx::host
