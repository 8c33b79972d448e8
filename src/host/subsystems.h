// The one place that wires the other subsystems into the player: their script registrations in
// the fixed order, their part of every OpenGL context creation and their start-up hooks. A
// subsystem that is not part of the build is skipped.
//
// Registration order: classes first (built-in library, meshes, scene objects, ... physics), then
// global functions (date and time, OpenGL, mathematics, renderer, ... physics), then the
// framework and the sound manager.
#pragma once

#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "host/form_gl.h"
#include "host/startup_hooks.h"
#include "script/bridge/registry.h"

namespace kx::host {

// What the subsystems' registrations receive from the player (or, for a registry built only for
// its declarations, from the tool that builds it).
struct SubsystemServices {
    core::Log log;
    core::AssetReader assets;
    core::HandleTable& handles;
};

void registerSubsystems(script::Registry& reg, const SubsystemServices& services);

// Entry points, renderer start-up, rebuilds after a context recreation, scene drawing.
void connectSubsystemsToContext(GLContextHooks& hooks);

StartupHooks subsystemStartupHooks();

}  // namespace kx::host
