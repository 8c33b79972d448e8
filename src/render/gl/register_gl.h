// Registers the OpenGL and GLU script functions, the address functions and the constants.
#pragma once

namespace kx::core {
class HandleTable;
class Log;
}  // namespace kx::core

namespace kx::script {
class Registry;
}

namespace kx::render {

// The interface keeps its GLU objects and mapped buffers in `handles` and logs refused calls to
// `log` from now on.
void registerGL(script::Registry& reg, core::HandleTable& handles, const core::Log& log);

// After every context creation, once the entry points are resolved: handles of the old context's
// mapped buffers and array pointers die.
void glContextCreated();

}  // namespace kx::render
