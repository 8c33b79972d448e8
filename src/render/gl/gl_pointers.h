// Pointer parameters of the OpenGL script functions.
//
// A script passes a pointer as a 32-bit integer: 0, an address inside script storage (what the
// Addr... functions return), a byte offset into a bound buffer object where GL takes one, or a
// handle (gl_handles.h). PointerArgs translates the pointer parameters of one call and checks
// that everything GL will read or write through each of them (its extent, computed by the
// wrapper from the other arguments, gl_extents.h) lies inside the one piece of script storage,
// mapped buffer or bound buffer object the pointer points into. A value that fails is refused
// with an engine error naming the function and the argument, before GL is called, so a wrong
// integer or a short variable never reaches GL.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "render/gl/gl_handles.h"

namespace kx::render::gl {

// True when the 32-bit script address lies inside script storage.
bool isScriptAddress(GLuint address);
// The script address of a variable inside script storage; otherwise 0 and a log line naming
// `function`.
GLint scriptAddressOf(const void* variable, const char* function);
// What a script sees of a pointer GL hands back: 0, a script address, a small value as it is
// (an offset into a buffer object), else an ArrayPointer handle.
GLint scriptValueOfArrayPointer(const void* pointer);
// The buffer object bound to a buffer target (array, element array, pixel pack and unpack
// buffers), 0 when none is bound, the target is another one or buffer objects are missing.
GLuint boundBuffer(GLenum target);
// The size of the buffer object bound to a target, 0 when none is.
std::uint64_t boundBufferSize(GLenum target);
// Bytes readable or writable from a pointer native to the player (script storage or a mapped
// buffer); 0 for anything else.
std::uint64_t bytesBehind(const void* pointer);

// Element counts to byte extents, saturating: a count of 0 or less touches nothing.
template <typename T>
std::uint64_t extentOf(std::int64_t count) {
    constexpr std::uint64_t size = sizeof(T);
    if (count <= 0) return 0;
    const auto n = static_cast<std::uint64_t>(count);
    return n > UINT64_MAX / size ? UINT64_MAX : n * size;
}
template <>
inline std::uint64_t extentOf<void>(std::int64_t count) {
    return count <= 0 ? 0 : static_cast<std::uint64_t>(count);
}
template <>
inline std::uint64_t extentOf<const void>(std::int64_t count) {
    return extentOf<void>(count);
}

class PointerArgs {
  public:
    enum class Rule {
        Data,           // an address or a mapped-buffer handle
        Nullable,       // the same, or 0
        ArrayOffset,    // an offset when a GL_ARRAY_BUFFER is bound, else Nullable (or a read-back
                        // pointer); its extent is checked when the array is drawn
        ElementOffset,  // an offset when a GL_ELEMENT_ARRAY_BUFFER is bound, else Data
    };

    explicit PointerArgs(const char* function) : function_(function) {}

    // Argument `number` (1-based, as the script writes it) named `param`: `bytes` from the pointer
    // on must lie inside what it points into.
    template <typename T>
    T data(int number, const char* param, GLint value, std::uint64_t bytes) {
        return static_cast<T>(translate(number, param, value, Rule::Data, bytes));
    }
    template <typename T>
    T nullable(int number, const char* param, GLint value, std::uint64_t bytes) {
        return static_cast<T>(translate(number, param, value, Rule::Nullable, bytes));
    }
    template <typename T>
    T arrayOffset(int number, const char* param, GLint value) {
        return static_cast<T>(translate(number, param, value, Rule::ArrayOffset, 0));
    }
    template <typename T>
    T elementOffset(int number, const char* param, GLint value, std::uint64_t bytes) {
        return static_cast<T>(translate(number, param, value, Rule::ElementOffset, bytes));
    }
    // A GLU object: only a known handle of that kind.
    template <typename T>
    T object(int number, const char* param, GLint value, HandleKind kind) {
        return static_cast<T>(translateObject(number, param, value, kind));
    }
    // Where GL writes a query result whose size depends on its parameter name: the destination
    // and how many bytes it holds (see gl_query.h).
    template <typename T>
    T* output(int number, const char* param, GLint value, std::uint64_t& available) {
        return static_cast<T*>(translateOutput(number, param, value, available));
    }

    void* translate(int number, const char* param, GLint value, Rule rule, std::uint64_t bytes);
    void* translateObject(int number, const char* param, GLint value, HandleKind kind);
    void* translateOutput(int number, const char* param, GLint value, std::uint64_t& available);
    // Refuses the call: raises the engine error naming the function and the argument.
    [[noreturn]] void refuse(int number, const char* param, const std::string& reason) const;

  private:
    const char* function_;
};

}  // namespace kx::render::gl
