#include "host/gl_entry_points.h"

#include <SDL.h>

#include <string>

namespace kx::host {
namespace {

GLProc lookUp(const std::string& name) {
    return reinterpret_cast<GLProc>(SDL_GL_GetProcAddress(name.c_str()));
}

}  // namespace

GLProc resolveGLProc(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    std::string plain(name);
    for (const char* suffix : {"", "ARB", "EXT"}) {
        if (GLProc proc = lookUp(plain + suffix)) return proc;
    }
    return nullptr;
}

}  // namespace kx::host
