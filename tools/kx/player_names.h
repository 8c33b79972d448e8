// Every name the player registers, in the player's order, for the commands that compile against it
// or list it: a script compiled by kx loads in the player.
#pragma once

#include "script/bridge/registry.h"

namespace kx::tool {

void registerPlayerNames(script::Registry& registry);

}  // namespace kx::tool
