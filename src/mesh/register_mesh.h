// Registers the mesh classes with the script engine: TMesh and its members (before the scene
// objects), and the triangle meshes (after TObj and the shading assets, whose classes their
// declarations name). CreateByFile reads files through `assets` and logs what it cannot load.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"

namespace kx::script {
class Registry;
}

namespace kx::mesh {

void registerMesh(script::Registry& reg);
void registerTriMeshes(script::Registry& reg, const core::AssetReader& assets, const core::Log& log);

}  // namespace kx::mesh
