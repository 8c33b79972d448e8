/*
 * Registers the OpenGL constants and functions by expanding two row files inside registerGL's
 * body.
 */
#include "render/register_gl.h"

#include <cstdint>

#include "render/gl_wrappers.h"
#include "script/bridge/registry.h"

namespace kx::render {

void registerGL(script::Registry& reg) {
    using namespace gl;
#include "render/gl_constant_rows.inc"
#include "render/gl_register_rows.inc"
}

}  // namespace kx::render
