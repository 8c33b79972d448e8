#include "host/gl_entry_points.h"

#include <SDL.h>

#include <string>

namespace kx::host {

GLProc lookUpGLProc(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    return reinterpret_cast<GLProc>(SDL_GL_GetProcAddress(name));
}

GLProc resolveGLProc(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    std::string plain(name);
    for (const char* suffix : {"", "ARB", "EXT"}) {
        if (GLProc proc = lookUpGLProc((plain + suffix).c_str())) return proc;
    }
    return nullptr;
}

}  // namespace kx::host
