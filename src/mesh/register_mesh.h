// Registers the mesh classes with the script engine: TMesh and its members.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::mesh {

void registerMesh(script::Registry& reg);

}  // namespace kx::mesh
