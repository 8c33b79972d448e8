// OpenGL entry points by name, for every part of the player that calls beyond OpenGL 1.1.
//
// An extension function is found under its core name or with "ARB" or "EXT" appended, so code
// asks for the core name only. A null result means the function is missing; callers skip the
// call. Valid only while a context is current (and re-resolved after each context creation).
#pragma once

namespace kx::host {

using GLProc = void (*)();

// Exactly that name, as the window system's GL library knows it; null when unknown.
GLProc lookUpGLProc(const char* name);

// The name, else the name with "ARB", else with "EXT" appended.
GLProc resolveGLProc(const char* name);

}  // namespace kx::host
