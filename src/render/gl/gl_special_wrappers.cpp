// The script functions that convert between script strings and C strings, and those whose
// pointers need more than one translation: mapped buffers, pointers read back from GL and the
// array of index pointers of glMultiDrawElements.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_handles.h"
#include "render/gl/gl_pointers.h"
#include "render/gl/gl_wrappers.h"

namespace kx::render::gl {
namespace {

// The most characters a script may ask for in one text read-back; more would only let a wrong
// length exhaust memory.
constexpr GLint kMaxTextLength = 1 << 24;
// glShaderSourceARB takes at most this many strings.
constexpr GLsizei kMaxShaderStrings = 256;

std::string fromCString(const GLubyte* text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Runs `read(bufferSize, buffer)` over a temporary buffer of the script's maximum length and
// returns the text up to its terminating zero.
template <typename Read>
std::string readText(GLint maxLength, Read read) {
    const GLint size = std::clamp(maxLength, 0, kMaxTextLength);
    std::vector<GLchar> buffer(static_cast<std::size_t>(size) + 1, '\0');
    read(size, buffer.data());
    buffer.back() = '\0';
    return std::string(buffer.data());
}

// glGetActiveUniformARB and glGetActiveAttribARB share their shape.
template <typename Fn>
void getActiveVariable(Fn entry, const char* function, GLint programObj, GLint index, GLint maxLength,
                       GLint length, GLint size, GLint type, std::string& name) {
    if (entry == nullptr) return;
    PointerArgs args(function);
    const auto lengthPtr = args.nullable<GLsizei*>("length", length);
    const auto sizePtr = args.data<GLint*>("size", size);
    const auto typePtr = args.data<GLenum*>("type", type);
    if (!args.ok()) return;
    name = readText(maxLength, [&](GLsizei bufferSize, GLchar* buffer) {
        entry(static_cast<GLhandleARB>(programObj), static_cast<GLuint>(index), bufferSize, lengthPtr,
              sizePtr, typePtr, buffer);
    });
}

// glGetInfoLogARB and glGetShaderSourceARB share their shape.
template <typename Fn>
void getObjectText(Fn entry, const char* function, GLint obj, GLint maxLength, GLint length,
                   std::string& text) {
    if (entry == nullptr) return;
    PointerArgs args(function);
    const auto lengthPtr = args.nullable<GLsizei*>("length", length);
    if (!args.ok()) return;
    text = readText(maxLength, [&](GLsizei bufferSize, GLchar* buffer) {
        entry(static_cast<GLhandleARB>(obj), bufferSize, lengthPtr, buffer);
    });
}

// Refuses the call unless the script array at `address` holds `count` values of `size` bytes
// inside script storage; for the arrays this file reads itself.
void checkScriptArray(PointerArgs& args, const char* param, GLint address, GLint count, GLuint size) {
    if (!args.ok() || count <= 0) return;
    const auto first = static_cast<std::uint64_t>(static_cast<GLuint>(address));
    const std::uint64_t last = first + static_cast<std::uint64_t>(count - 1) * size;
    if (last > 0xFFFFFFFFu || !isScriptAddress(static_cast<GLuint>(first)) ||
        !isScriptAddress(static_cast<GLuint>(last)))
        args.refuse(param, address, "does not hold that many values inside script storage");
}

}  // namespace

// ---- strings -------------------------------------------------------------------------------

std::string w_glGetString(GLint name) {
    const auto entry = entryPoint<Fn_glGetString>(Entry::glGetString);
    return entry != nullptr ? fromCString(entry(static_cast<GLenum>(name))) : std::string();
}

std::string w_gluErrorString(GLint errCode) {
    const auto entry = entryPoint<Fn_gluErrorString>(Entry::gluErrorString);
    return entry != nullptr ? fromCString(entry(static_cast<GLenum>(errCode))) : std::string();
}

std::string w_gluGetString(GLint name) {
    const auto entry = entryPoint<Fn_gluGetString>(Entry::gluGetString);
    return entry != nullptr ? fromCString(entry(static_cast<GLenum>(name))) : std::string();
}

void w_glProgramStringARB(GLint target, GLint format, const std::string& text) {
    const auto entry = entryPoint<Fn_glProgramStringARB>(Entry::glProgramStringARB);
    if (entry == nullptr) return;
    entry(static_cast<GLenum>(target), static_cast<GLenum>(format), static_cast<GLsizei>(text.size()),
          text.data());
}

// GL writes the whole program text without a length check, so the text is sized here from the
// program's own length instead of trusting the script to have sized it.
void w_glGetProgramStringARB(GLint target, GLint pName, std::string& text) {
    const auto entry = entryPoint<Fn_glGetProgramStringARB>(Entry::glGetProgramStringARB);
    const auto getProgramiv = entryPoint<Fn_glGetProgramivARB>(Entry::glGetProgramivARB);
    if (entry == nullptr || getProgramiv == nullptr) return;
    GLint length = 0;
    getProgramiv(static_cast<GLenum>(target), GL_PROGRAM_LENGTH_ARB, &length);
    if (length > kMaxTextLength) return;  // never hand GL a buffer shorter than the program
    std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    entry(static_cast<GLenum>(target), static_cast<GLenum>(pName), buffer.data());
    text.assign(buffer.data(), buffer.size() - 1);
}

// Count is bounded by both arrays (and 256), and every length by its string, so GL never reads
// past what the script passed.
void w_glShaderSourceARB(GLint shader, GLint count, std::span<const std::string> strings,
                         std::span<const GLint> lengths) {
    const auto entry = entryPoint<Fn_glShaderSourceARB>(Entry::glShaderSourceARB);
    if (entry == nullptr) return;
    if (count < 0) {  // GL reports the negative count itself
        entry(static_cast<GLhandleARB>(shader), count, nullptr, nullptr);
        return;
    }
    const std::size_t n = std::min({static_cast<std::size_t>(count), strings.size(), lengths.size(),
                                    static_cast<std::size_t>(kMaxShaderStrings)});
    std::vector<const GLchar*> texts(n);
    std::vector<GLint> sizes(n);
    for (std::size_t i = 0; i < n; ++i) {
        texts[i] = strings[i].c_str();
        const auto available = static_cast<GLint>(std::min<std::size_t>(strings[i].size(), 0x7FFFFFFF));
        sizes[i] = lengths[i] < 0 ? -1 : std::min(lengths[i], available);
    }
    entry(static_cast<GLhandleARB>(shader), static_cast<GLsizei>(n), texts.data(), sizes.data());
}

GLint w_glGetUniformLocationARB(GLint programObj, const std::string& name) {
    const auto entry = entryPoint<Fn_glGetUniformLocationARB>(Entry::glGetUniformLocationARB);
    return entry != nullptr ? entry(static_cast<GLhandleARB>(programObj), name.c_str()) : 0;
}

GLint w_glGetAttribLocationARB(GLint programObj, const std::string& name) {
    const auto entry = entryPoint<Fn_glGetAttribLocationARB>(Entry::glGetAttribLocationARB);
    return entry != nullptr ? entry(static_cast<GLhandleARB>(programObj), name.c_str()) : 0;
}

void w_glBindAttribLocationARB(GLint programObj, GLint index, const std::string& name) {
    const auto entry = entryPoint<Fn_glBindAttribLocationARB>(Entry::glBindAttribLocationARB);
    if (entry == nullptr) return;
    entry(static_cast<GLhandleARB>(programObj), static_cast<GLuint>(index), name.c_str());
}

void w_glGetInfoLogARB(GLint obj, GLint maxLength, GLint length, std::string& infoLog) {
    getObjectText(entryPoint<Fn_glGetInfoLogARB>(Entry::glGetInfoLogARB), "glGetInfoLogARB", obj, maxLength,
                  length, infoLog);
}

void w_glGetShaderSourceARB(GLint obj, GLint maxLength, GLint length, std::string& source) {
    getObjectText(entryPoint<Fn_glGetShaderSourceARB>(Entry::glGetShaderSourceARB), "glGetShaderSourceARB",
                  obj, maxLength, length, source);
}

void w_glGetActiveUniformARB(GLint programObj, GLint index, GLint maxLength, GLint length, GLint size,
                             GLint aType, std::string& name) {
    getActiveVariable(entryPoint<Fn_glGetActiveUniformARB>(Entry::glGetActiveUniformARB),
                      "glGetActiveUniformARB", programObj, index, maxLength, length, size, aType, name);
}

void w_glGetActiveAttribARB(GLint programObj, GLint index, GLint maxLength, GLint length, GLint size,
                            GLint aType, std::string& name) {
    getActiveVariable(entryPoint<Fn_glGetActiveAttribARB>(Entry::glGetActiveAttribARB),
                      "glGetActiveAttribARB", programObj, index, maxLength, length, size, aType, name);
}

// ---- buffer objects ------------------------------------------------------------------------

GLint w_glMapBuffer(GLint target, GLint access) {
    const auto entry = entryPoint<Fn_glMapBuffer>(Entry::glMapBuffer);
    if (entry == nullptr) return 0;
    void* memory = entry(static_cast<GLenum>(target), static_cast<GLenum>(access));
    return newHandle(HandleKind::MappedBuffer, memory, boundBuffer(static_cast<GLenum>(target)));
}

// The mapping ends here, so its handle must not outlive it. Mappings of a target whose binding is
// not known carry buffer 0 and end with any unmap or delete, as they may be this one.
bool w_glUnmapBuffer(GLint target) {
    const auto entry = entryPoint<Fn_glUnmapBuffer>(Entry::glUnmapBuffer);
    if (entry == nullptr) return false;
    const GLuint buffer = boundBuffer(static_cast<GLenum>(target));
    const bool ok = entry(static_cast<GLenum>(target)) != GL_FALSE;
    releaseBufferHandles(buffer);
    releaseBufferHandles(0);
    return ok;
}

// Deleting a buffer unmaps it.
void w_glDeleteBuffers(GLint n, GLint buffers) {
    const auto entry = entryPoint<Fn_glDeleteBuffers>(Entry::glDeleteBuffers);
    if (entry == nullptr) return;
    PointerArgs args("glDeleteBuffers");
    const auto names = args.data<const GLuint*>("buffers", buffers);
    checkScriptArray(args, "buffers", buffers, n, sizeof(GLuint));
    if (!args.ok()) return;
    entry(static_cast<GLsizei>(n), names);
    for (GLint i = 0; i < n; ++i)
        releaseBufferHandles(names[i]);
    releaseBufferHandles(0);
}

void w_glGetBufferPointerv(GLint target, GLint pname, GLint params) {
    const auto entry = entryPoint<Fn_glGetBufferPointerv>(Entry::glGetBufferPointerv);
    if (entry == nullptr) return;
    PointerArgs args("glGetBufferPointerv");
    const auto result = args.data<GLint*>("params", params);
    if (!args.ok()) return;
    void* pointer = nullptr;
    entry(static_cast<GLenum>(target), static_cast<GLenum>(pname), &pointer);
    // The only pointer of a buffer is its mapping.
    *result = newHandle(HandleKind::MappedBuffer, pointer, boundBuffer(static_cast<GLenum>(target)));
}

// ---- pointers read back and pointer arrays ---------------------------------------------------

void w_glGetPointerv(GLint pname, GLint params) {
    const auto entry = entryPoint<Fn_glGetPointerv>(Entry::glGetPointerv);
    if (entry == nullptr) return;
    PointerArgs args("glGetPointerv");
    const auto result = args.data<GLint*>("params", params);
    if (!args.ok()) return;
    void* pointer = nullptr;
    entry(static_cast<GLenum>(pname), &pointer);
    *result = scriptValueOfArrayPointer(pointer);
}

// Indices is a script array of DrawCount 32-bit values, each an address or a buffer offset; GL
// wants an array of machine pointers.
void w_glMultiDrawElements(GLint mode, GLint count, GLint aType, GLint indices, GLint drawcount) {
    const auto entry = entryPoint<Fn_glMultiDrawElements>(Entry::glMultiDrawElements);
    if (entry == nullptr) return;
    PointerArgs args("glMultiDrawElements");
    const auto counts = args.data<const GLsizei*>("count", count);
    const auto values = args.data<const GLint*>("indices", indices);
    checkScriptArray(args, "count", count, drawcount, sizeof(GLsizei));
    checkScriptArray(args, "indices", indices, drawcount, sizeof(GLint));
    if (!args.ok()) return;
    std::vector<const void*> pointers(static_cast<std::size_t>(std::max(drawcount, 0)));
    for (std::size_t i = 0; args.ok() && i < pointers.size(); ++i)
        pointers[i] = args.elementOffset<const void*>("indices", values[i]);
    if (!args.ok()) return;
    entry(static_cast<GLenum>(mode), counts, static_cast<GLenum>(aType), pointers.data(), drawcount);
}

}  // namespace kx::render::gl
