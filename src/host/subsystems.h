// The one place that registers every subsystem's script names, in the fixed order. It needs no
// window system, so the toolchain builds the same registry for its declarations.
//
// Registration order: classes first (built-in library, meshes, scene objects, ... physics), then
// global functions (date and time, OpenGL, mathematics, renderer, ... physics), then the
// framework and the sound manager.
#pragma once

#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "script/bridge/registry.h"

namespace kx::sound {
class TSoundManager;
}

namespace kx::host {

// What the subsystems' registrations receive from the player (or, for a registry built only for
// its declarations, from the tool that builds it).
struct SubsystemServices {
    core::Log log;
    core::AssetReader assets;
    core::HandleTable& handles;
    // The player's sound manager; without one the sound operations are declared but fail if called.
    sound::TSoundManager* sound = nullptr;
};

void registerSubsystems(script::Registry& reg, const SubsystemServices& services);

}  // namespace kx::host
