// The renderer's script interface.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"

namespace kx::script {
class Registry;
}

namespace kx::render {

// Texture files are read through `assets` (the disk alone by default); what cannot be used is
// logged to `log`.
void registerRender(script::Registry& reg, const core::Log& log, const core::AssetReader& assets);
void registerRender(script::Registry& reg);

}  // namespace kx::render
