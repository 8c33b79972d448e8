// Registers the OpenGL and GLU script functions, the address functions and the constants.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::render {

void registerGL(script::Registry& reg);

}  // namespace kx::render
