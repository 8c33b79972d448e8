// Registers the physics classes and global functions with the script engine, and connects the
// script's contact event.
#pragma once

#include <functional>

#include "core/object.h"
#include <string_view>

namespace kx::core {
class HandleTable;
class Log;
}  // namespace kx::core

namespace kx::script {
class Registry;
class TPSExec;
}  // namespace kx::script

namespace kx::physics {

// Joint handles that scripts read from bodies come from `handles`; ODE's messages go to `log`.
void registerPhysics(script::Registry& reg, core::HandleTable& handles, const core::Log& log);

// OnPhysContact of the loaded script becomes the contact callback (none when it is missing).
void connectContactEvent(script::TPSExec& exec);
void disconnectContactEvent();

// CONTACTGROUP, WORLD and SPACE for the script's global variables.
void publishPhysics(const std::function<void(std::string_view name, core::TObject* object)>& publish);

}  // namespace kx::physics
