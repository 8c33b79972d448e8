// The renderer's script interface.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::render {

void registerRender(script::Registry& reg);

}  // namespace kx::render
