#include "player_names.h"

#include "host/subsystems.h"

namespace kx::tool {

void registerPlayerNames(script::Registry& registry) {
    // Only the declarations are used: nothing registered here ever runs, so the handles stay empty.
    static core::HandleTable handles;
    host::registerSubsystems(registry, {core::Log(), core::AssetReader(), handles});
}

}  // namespace kx::tool
