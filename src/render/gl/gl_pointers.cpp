#include "render/gl/gl_pointers.h"

#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_log.h"
#include "script/arena.h"

namespace kx::render::gl {
namespace {

void* asPointer(GLuint bits) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

std::string hex(GLint value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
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
    if (const GLint mapped = handleOf(pointer, HandleKind::MappedBuffer)) return mapped;
    return newHandle(HandleKind::ArrayPointer, const_cast<void*>(pointer));
}

GLuint boundBuffer(GLenum target) {
    GLenum binding = 0;
    if (target == GL_ARRAY_BUFFER) binding = GL_ARRAY_BUFFER_BINDING;
    if (target == GL_ELEMENT_ARRAY_BUFFER) binding = GL_ELEMENT_ARRAY_BUFFER_BINDING;
    // Pixel buffers are newer than 1.5, but a driver that maps them also answers their binding.
    if (target == GL_PIXEL_PACK_BUFFER) binding = GL_PIXEL_PACK_BUFFER_BINDING;
    if (target == GL_PIXEL_UNPACK_BUFFER) binding = GL_PIXEL_UNPACK_BUFFER_BINDING;
    const auto getIntegerv = entryPoint<Fn_glGetIntegerv>(Entry::glGetIntegerv);
    // Without buffer objects the binding query itself would be a GL error.
    const bool haveBuffers = entryPoint<Fn_glBindBuffer>(Entry::glBindBuffer) != nullptr;
    if (binding == 0 || getIntegerv == nullptr || !haveBuffers) return 0;
    GLint buffer = 0;
    getIntegerv(binding, &buffer);
    return static_cast<GLuint>(buffer);
}

void* PointerArgs::translate(const char* param, GLint value, Rule rule) {
    if (!ok_) return nullptr;  // the call is already refused; one log line is enough
    const auto bits = static_cast<GLuint>(value);
    if (rule == Rule::ArrayOffset && boundBuffer(GL_ARRAY_BUFFER) != 0) return asPointer(bits);
    if (rule == Rule::ElementOffset && boundBuffer(GL_ELEMENT_ARRAY_BUFFER) != 0) return asPointer(bits);
    if (value == 0) {
        if (rule == Rule::Nullable || rule == Rule::ArrayOffset) return nullptr;
        refuse(param, value, "is null");
        return nullptr;
    }
    if (isHandleValue(value)) {
        if (void* mapped = findHandle(value, HandleKind::MappedBuffer)) return mapped;
        if (rule == Rule::ArrayOffset) {
            if (void* pointer = findHandle(value, HandleKind::ArrayPointer)) return pointer;
        }
        refuse(param, value, "is not a known handle");
        return nullptr;
    }
    if (isScriptAddress(bits)) return asPointer(bits);
    refuse(param, value, "is not inside script storage");
    return nullptr;
}

void* PointerArgs::translateObject(const char* param, GLint value, HandleKind kind) {
    if (!ok_) return nullptr;
    if (void* object = findHandle(value, kind)) return object;
    refuse(param, value, "is not a live GLU object of that kind");
    return nullptr;
}

void PointerArgs::refuse(const char* param, GLint value, const char* reason) {
    if (!ok_) return;
    ok_ = false;
    logRefusal(std::string() + function_ + " [" + param + "]: pointer " + hex(value) + " " + reason +
            "; call skipped");
}

}  // namespace kx::render::gl
