// Handles for the foreign pointers that scripts hold as 32-bit integers.
//
// GLU quadrics, tessellators and NURBS renderers, mapped buffers and pointers read back with
// glGetPointerv live outside script storage, and a 64-bit pointer does not fit a script Integer.
// Scripts get a handle instead: the top bit is set, so a handle never equals a script address
// (script storage lies in the low 2 GB). A handle is translated back only when it is known and of
// the kind the parameter expects; anything else is refused and never dereferenced.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kx::render::gl {

enum class HandleKind : std::uint8_t {
    Quadric,
    Tesselator,
    Nurbs,
    MappedBuffer,  // memory of a mapped buffer object: usable wherever GL reads or writes data
    ArrayPointer,  // a vertex-array pointer read back from GL: only handed back to GL as such
};

// True for values in the handle range (whether or not they are known).
inline bool isHandleValue(GLint value) {
    return (static_cast<std::uint32_t>(value) & 0x80000000u) != 0;
}

// A new handle for pointer (the existing one when that pointer already has a handle of that
// kind); 0 for a null pointer. `buffer` names the buffer object of a mapped buffer.
GLint newHandle(HandleKind kind, void* pointer, GLuint buffer = 0);
// The pointer of a known handle of that kind, else null.
void* findHandle(GLint handle, HandleKind kind);
// The handle of a pointer that has one of that kind, else 0.
GLint handleOf(const void* pointer, HandleKind kind);
void releaseHandle(GLint handle);
void releaseHandles(HandleKind kind);
// Mapped-buffer handles of that buffer object (after an unmap or delete).
void releaseBufferHandles(GLuint buffer);

}  // namespace kx::render::gl
