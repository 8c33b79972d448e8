/*
 * Hands the handle table and the log to the GL layer before the constant and function rows are
 * expanded, and drops context-bound handles after a context creation.
 */
#include "render/gl/register_gl.h"

#include <cstdint>

#include "render/gl/gl_handles.h"
#include "render/gl/gl_log.h"
#include "render/gl/gl_wrappers.h"
#include "script/bridge/registry.h"

namespace kx::render {

void registerGL(script::Registry& reg, core::HandleTable& handles, const core::Log& log) {
    gl::useHandleTable(handles);
    gl::useLog(log);
    using namespace gl;
#include "render/gl/gl_constant_rows.inc"
#include "render/gl/gl_register_rows.inc"
}

void glContextCreated() {
    gl::releaseContextHandles();
}

}  // namespace kx::render
