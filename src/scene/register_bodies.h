// Registers the procedural bodies with the script engine: TPolyLists, TBaseBody, TBody, the nine
// primitive solids, TParameter, TPlanar, TNGon, TExtrusion and THeightField. Height images are
// found through `assets`; RND in expression texts draws from `random` (the player's RANDOM
// generator). Needs TDisplayList (registerScene) registered first; the shader parameters name
// TShader, which the renderer registers.
#pragma once

#include <functional>

#include "core/asset_reader.h"

namespace kx::script {
class Registry;
}

namespace kx::scene {

void registerBodies(script::Registry& reg, const core::AssetReader& assets, std::function<double()> random);

}  // namespace kx::scene
