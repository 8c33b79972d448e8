/*
 * Resolves one OpenGL function name through SDL, with null for a null or empty name.
 */
#include "host/gl_entry_points.h"

#include <SDL.h>

namespace kx::host {

render::gl::ProcAddress lookUpGLProc(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    return reinterpret_cast<render::gl::ProcAddress>(SDL_GL_GetProcAddress(name));
}

}  // namespace kx::host
