// The sound manager's script interface: its 25 operations, registered as methods of one manager.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::sound {

class TSoundManager;

// Without a manager (a registry built only for its declarations) every operation fails with a
// script error when called.
void registerSound(script::Registry& reg, TSoundManager* manager);

}  // namespace kx::sound
