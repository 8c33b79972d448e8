// The resolved entry points behind the OpenGL and GLU functions, for the script interface and for
// engine code (gl_api.h). Nothing of ours links libGL or libGLU: the player resolves every entry
// point at every context creation. A GL name is looked up as it is, then with
// "ARB" and then "EXT" appended, so an extension function is found under its core name; a GLU
// name is looked up as it is. An entry point that is not found stays null and its script
// function does nothing.
#pragma once

#include <functional>
#include <string_view>

#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_table.h"

namespace kx::render::gl {

// A plain lookup by exact name (SDL_GL_GetProcAddress, dlsym); null when the name is unknown.
using ProcLookup = std::function<ProcAddress(const char* name)>;

// The functions of the system's GLU library (libGLU.so.1, opened on first use); null when the
// library or the name is missing.
ProcAddress systemGluLookup(const char* name);

// Resolves every entry point again and returns how many were found.
int resolveEntryPoints(const ProcLookup& glLookup, const ProcLookup& gluLookup = systemGluLookup);
// Forgets every entry point (no context): every script function becomes a no-op.
void clearEntryPoints();
bool isResolved(std::string_view name);

namespace detail {
inline ProcAddress resolved[kEntryCount] = {};
}

template <typename Fn>
Fn entryPoint(Entry entry) {
    return reinterpret_cast<Fn>(detail::resolved[static_cast<int>(entry)]);
}

}  // namespace kx::render::gl
