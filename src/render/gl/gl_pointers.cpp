/*
 * Turns the 32-bit integers that scripts pass as pointers into native pointers, and native
 * pointers back into integers. PointerArgs::translate first decides what the integer means under
 * its rule and the current buffer bindings, then compares the requested bytes with what lies
 * behind it. A failure throws, so the wrapper must translate its arguments before it calls GL.
 * Because bindings decide the meaning, they must not change between the translation and the call.
 */
#include "render/gl/gl_pointers.h"

#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_log.h"
#include "script/arena.h"
#include "script/bridge/script_storage.h"
#include "script/errors.h"

namespace kx::render::gl {
namespace {

void* asPointer(GLuint bits) {
    // Widened as unsigned, so a value with the top bit set is not sign-extended into a different
    // 64-bit address.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

std::string hex(GLint value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

GLenum bindingOf(GLenum target) {
    switch (target) {
        case GL_ARRAY_BUFFER:
            return GL_ARRAY_BUFFER_BINDING;
        case GL_ELEMENT_ARRAY_BUFFER:
            return GL_ELEMENT_ARRAY_BUFFER_BINDING;
        // Pixel buffers are newer than 1.5, but a driver that maps them also answers their binding.
        case GL_PIXEL_PACK_BUFFER:
            return GL_PIXEL_PACK_BUFFER_BINDING;
        case GL_PIXEL_UNPACK_BUFFER:
            return GL_PIXEL_UNPACK_BUFFER_BINDING;
        default:
            return 0;
    }
}

std::string extentText(std::uint64_t bytes) {
    return bytes == UINT64_MAX ? std::string("more bytes than any storage holds") : std::to_string(bytes) + " bytes";
}

}  // namespace

bool isScriptAddress(GLuint address) {
    return script::arenaContains(asPointer(address));
}

GLint scriptAddressOf(const void* variable, const char* function) {
    if (script::arenaContains(variable)) return static_cast<GLint>(script::scriptAddress(variable));
    logRefusal(std::string() + function + ": the variable is not inside script storage; result 0");
    return 0;
}

GLint scriptValueOfArrayPointer(const void* pointer) {
    const auto bits = reinterpret_cast<std::uintptr_t>(pointer);
    // Script addresses and buffer offsets fit below 2 GB and go back as they are.
    if (bits <= 0x7FFFFFFFu) return static_cast<GLint>(bits);
    // Mappings are tried first, so a script gets back the handle it already holds for that buffer
    // instead of a second one of another kind.
    if (const GLint mapped = handleOf(pointer, HandleKind::MappedBuffer)) return mapped;
    return newHandle(HandleKind::ArrayPointer, const_cast<void*>(pointer));
}

GLuint boundBuffer(GLenum target) {
    const GLenum binding = bindingOf(target);
    const auto getIntegerv = entryPoint<Fn_glGetIntegerv>(Entry::glGetIntegerv);
    // Without buffer objects the binding query itself would be a GL error.
    const bool haveBuffers = entryPoint<Fn_glBindBuffer>(Entry::glBindBuffer) != nullptr;
    if (binding == 0 || getIntegerv == nullptr || !haveBuffers) return 0;
    GLint buffer = 0;
    getIntegerv(binding, &buffer);
    return static_cast<GLuint>(buffer);
}

std::uint64_t boundBufferSize(GLenum target) {
    const auto getParameter = entryPoint<Fn_glGetBufferParameteriv>(Entry::glGetBufferParameteriv);
    if (boundBuffer(target) == 0 || getParameter == nullptr) return 0;
    GLint size = 0;
    getParameter(target, GL_BUFFER_SIZE, &size);
    // A failed query leaves 0, which callers treat as no room at all.
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

std::uint64_t bytesBehind(const void* pointer) {
    if (script::arenaContains(pointer)) return script::scriptBytesFrom(pointer);
    return mappedBytesFrom(pointer);
}

void* PointerArgs::translate(int number, const char* param, GLint value, Rule rule, std::uint64_t bytes) {
    const auto bits = static_cast<GLuint>(value);
    // Comes before the null test because 0 is a valid offset while a buffer is bound.
    if (rule == Rule::ArrayOffset && boundBuffer(GL_ARRAY_BUFFER) != 0) return asPointer(bits);
    if (rule == Rule::ElementOffset && boundBuffer(GL_ELEMENT_ARRAY_BUFFER) != 0) {
        const std::uint64_t size = boundBufferSize(GL_ELEMENT_ARRAY_BUFFER);
        // The offset is compared first so that size - bits cannot wrap below zero. In a 100-byte
        // buffer, offset 96 leaves 4 bytes, so a request for 8 is refused.
        if (bits > size || bytes > size - bits) {
            refuse(number, param,
                   "offset " + std::to_string(bits) + " and " + extentText(bytes) +
                       " pass the end of the element buffer (" + std::to_string(size) + " bytes)");
        }
        return asPointer(bits);
    }
    if (value == 0) {
        // An ElementOffset gets here only with no element buffer bound, and then 0 is a null
        // pointer like any other and is refused.
        if (rule == Rule::Nullable || rule == Rule::ArrayOffset) return nullptr;
        refuse(number, param, "the pointer is null");
    }
    void* pointer = nullptr;
    if (isHandleValue(value)) {
        pointer = findHandle(value, HandleKind::MappedBuffer);
        // Read-back pointers are accepted for array parameters alone, since nothing here knows how
        // many bytes lie behind them.
        if (pointer == nullptr && rule == Rule::ArrayOffset) pointer = findHandle(value, HandleKind::ArrayPointer);
        if (pointer == nullptr) refuse(number, param, "pointer " + hex(value) + " is not a known handle");
        // A pointer read back from GL is only ever handed back to GL as an array pointer.
        if (rule == Rule::ArrayOffset) return pointer;
    } else if (isScriptAddress(bits)) {
        pointer = asPointer(bits);
    } else {
        refuse(number, param, "pointer " + hex(value) + " is not inside script storage");
    }
    const std::uint64_t available = bytesBehind(pointer);
    // Needed besides the size test below, which a request for 0 bytes would pass even where no
    // variable lies.
    if (available == 0 && rule != Rule::ArrayOffset)
        refuse(number, param, "pointer " + hex(value) + " is not inside a script variable");
    // The limit is the rest of the one variable or mapping: 16 floats need 64 bytes and are
    // refused where 40 remain.
    if (bytes > available) {
        refuse(number, param,
               extentText(bytes) + " do not fit the " + std::to_string(available) + " of script storage at " +
                   hex(value));
    }
    return pointer;
}

void* PointerArgs::translateObject(int number, const char* param, GLint value, HandleKind kind) {
    // The kind must match too, so a handle of one GLU object type cannot be passed as another.
    if (void* object = findHandle(value, kind)) return object;
    refuse(number, param, "handle " + hex(value) + " is not a live GLU object of that kind");
}

void* PointerArgs::translateOutput(int number, const char* param, GLint value, std::uint64_t& available) {
    // Asks for 0 bytes because the size of the result is not known yet. The pointer is still
    // validated and cannot be null, and the caller must hold the write to the available count.
    void* pointer = translate(number, param, value, Rule::Data, 0);
    available = bytesBehind(pointer);
    return pointer;
}

void PointerArgs::refuse(int number, const char* param, const std::string& reason) const {
    throw script::EScriptError(std::string(function_) + ": argument " + std::to_string(number) + " (" + param +
                               "): " + reason);
}

}  // namespace kx::render::gl
