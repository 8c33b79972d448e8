// Pointer parameters of the OpenGL script functions.
//
// A script passes a pointer as a 32-bit integer: 0, an address inside script storage (what the
// Addr... functions return), a byte offset into a bound buffer object where GL takes one, or a
// handle (gl_handles.h). PointerArgs translates the pointer parameters of one call; the first
// value that is none of these is refused with one log line, and the wrapper then skips the call,
// so a wrong integer never reaches GL as a pointer.
#pragma once

#include <GL/gl.h>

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

class PointerArgs {
  public:
    enum class Rule {
        Data,           // an address or a mapped-buffer handle
        Nullable,       // the same, or 0
        ArrayOffset,    // an offset when a GL_ARRAY_BUFFER is bound, else Nullable (or a read-back pointer)
        ElementOffset,  // an offset when a GL_ELEMENT_ARRAY_BUFFER is bound, else Data
    };

    explicit PointerArgs(const char* function) : function_(function) {}

    template <typename T>
    T data(const char* param, GLint value) {
        return static_cast<T>(translate(param, value, Rule::Data));
    }
    template <typename T>
    T nullable(const char* param, GLint value) {
        return static_cast<T>(translate(param, value, Rule::Nullable));
    }
    template <typename T>
    T arrayOffset(const char* param, GLint value) {
        return static_cast<T>(translate(param, value, Rule::ArrayOffset));
    }
    template <typename T>
    T elementOffset(const char* param, GLint value) {
        return static_cast<T>(translate(param, value, Rule::ElementOffset));
    }
    // A GLU object: only a known handle of that kind.
    template <typename T>
    T object(const char* param, GLint value, HandleKind kind) {
        return static_cast<T>(translateObject(param, value, kind));
    }

    void* translate(const char* param, GLint value, Rule rule);
    void* translateObject(const char* param, GLint value, HandleKind kind);
    // Refuses the call for a reason of the wrapper's own.
    void refuse(const char* param, GLint value, const char* reason);

    bool ok() const { return ok_; }

  private:
    const char* function_;
    bool ok_ = true;
};

}  // namespace kx::render::gl
