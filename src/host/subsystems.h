// The one place that wires the other subsystems into the player: their script registrations in
// the fixed order, their part of every OpenGL context creation and their start-up hooks. A
// subsystem that is not part of the build is skipped.
//
// Registration order: classes first (built-in library, meshes, scene objects, ... physics), then
// global functions (date and time, OpenGL, mathematics, renderer, ... physics), then the
// framework and the sound manager.
#pragma once

#include "host/form_gl.h"
#include "host/startup_hooks.h"
#include "script/bridge/registry.h"

namespace kx::host {

void registerSubsystems(script::Registry& reg);

// Entry points, renderer start-up, rebuilds after a context recreation, scene drawing.
void connectSubsystemsToContext(GLContextHooks& hooks);

// The log line sinks of the subsystems that log.
void connectSubsystemsToLog(const LogFile& log);

StartupHooks subsystemStartupHooks();

}  // namespace kx::host
