// Registers TGLText, the 3D text body, with the script engine. Needs TBody (registerBodies)
// registered first.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::scene {

void registerText(script::Registry& reg);

}  // namespace kx::scene
