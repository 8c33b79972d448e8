// Registers the evaluated surface, TEvaluator2D, with the script engine. It takes shading assets
// and scene objects, so it comes after the scene and renderer classes. CreateByFile reads surface
// records through `assets` and logs what it cannot load to `log`.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"

namespace kx::script {
class Registry;
}

namespace kx::mesh {

void registerSurfaces(script::Registry& reg, const core::AssetReader& assets, const core::Log& log);

}  // namespace kx::mesh
