// The script interface's handles for GLU objects, mapped buffers and pointers read back with
// glGetPointerv, kept in the player's handle table (see core/handle_table.h).
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/handle_table.h"

namespace kx::render::gl {

using core::HandleKind;

inline bool isHandleValue(GLint value) {
    return core::HandleTable::isHandleValue(value);
}

// The table the handles live in from now on (registerGL passes the player's). Until then the
// interface keeps its own.
void useHandleTable(core::HandleTable& table);

// A new handle for pointer (the existing one when that pointer already has a handle of that
// kind); 0 for a null pointer. `buffer` names the buffer object of a mapped buffer.
GLint newHandle(HandleKind kind, void* pointer, GLuint buffer = 0);
// The handle of a buffer mapping of `size` bytes, which extents are checked against.
GLint newMappedHandle(void* memory, GLuint buffer, std::uint64_t size);
// Bytes from `pointer` to the end of the mapping it lies in; 0 when it lies in none.
std::uint64_t mappedBytesFrom(const void* pointer);
// The pointer of a known handle of that kind, else null.
void* findHandle(GLint handle, HandleKind kind);
// The handle of a pointer that has one of that kind, else 0.
GLint handleOf(const void* pointer, HandleKind kind);
void releaseHandle(GLint handle);
// Mapped-buffer handles of that buffer object (after an unmap or delete).
void releaseBufferHandles(GLuint buffer);
// The handles that die with a context: mapped buffers and pointers read back from GL.
void releaseContextHandles();

}  // namespace kx::render::gl
