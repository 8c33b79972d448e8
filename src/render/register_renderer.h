// The script interface of the scene renderer: frame, view and projection, frustum tests, the
// shown list, bound objects, lights, fog and lens flares.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::render {

void registerRenderer(script::Registry& reg);

}  // namespace kx::render
