// The names of the OpenGL and GLU entry points behind the script functions, in table order.
#pragma once

#include "render/gl/gl_entries.h"

namespace kx::render::gl {

using ProcAddress = void (*)();

enum class Library { Gl, Glu };

struct EntryInfo {
    const char* name;
    Library library;
};

extern const EntryInfo kEntries[kEntryCount];

}  // namespace kx::render::gl
