// The resolved entry points behind the OpenGL and GLU script functions.
//
// The player resolves them at every context creation. A GL name is looked up as it is, then with
// "ARB" and then "EXT" appended, so an extension function is found under its core name; a GLU
// name is looked up as it is. An entry point that is not found stays null and its script
// function does nothing.
#pragma once

#include <functional>
#include <string_view>

#include "render/gl_entries.h"
#include "render/gl_entry_table.h"

namespace kx::render::gl {

// A plain lookup by exact name (SDL_GL_GetProcAddress, dlsym); null when the name is unknown.
using ProcLookup = std::function<ProcAddress(const char* name)>;

// The functions of the GLU library the player links.
ProcAddress linkedGluLookup(const char* name);

// Resolves every entry point again and returns how many were found. Mapped-buffer handles die
// with the old context and are released.
int resolveEntryPoints(const ProcLookup& glLookup, const ProcLookup& gluLookup = linkedGluLookup);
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
