// The window system's lookup of OpenGL entry points by exact name. The entry-point table of the
// GL layer (render/gl/gl_entry_points.h) resolves every function through it, with the ARB and
// EXT fallbacks, at each context creation. Valid only while a context is current.
#pragma once

#include "render/gl/gl_entry_points.h"

namespace kx::host {

// Exactly that name, as the window system's GL library knows it; null when unknown.
render::gl::ProcAddress lookUpGLProc(const char* name);

}  // namespace kx::host
