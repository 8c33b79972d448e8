// The sound manager's script interface: its 25 operations, registered as methods of one manager.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::sound {

class TSoundManager;

void registerSound(script::Registry& reg, TSoundManager& manager);

}  // namespace kx::sound
