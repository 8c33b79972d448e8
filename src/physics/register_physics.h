// Registers the physics classes and global functions with the script engine, and connects the
// script's contact event.
#pragma once

#include <functional>

#include "core/object.h"
#include <string_view>

namespace kx::core {
class HandleTable;
class Log;
class TObject;
}  // namespace kx::core

namespace kx::script {
class Registry;
class TPSExec;
}  // namespace kx::script

namespace kx::physics {

// The integers scripts receive for joints and bodies are handles of `handles`; ODE's messages
// go to `log`. Both are kept until endPhysics.
void registerPhysics(script::Registry& reg, core::HandleTable& handles, const core::Log& log);

// OnPhysContact of the loaded script becomes the contact callback (none when it is missing).
void connectContactEvent(script::TPSExec& exec);
void disconnectContactEvent();

// CONTACTGROUP, WORLD and SPACE for the script's global variables.
void publishPhysics(const std::function<void(std::string_view name, core::TObject* object)>& publish);

}  // namespace kx::physics
