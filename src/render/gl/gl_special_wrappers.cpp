// The script functions that convert between script strings and C strings, those whose
// pointers need more than one translation (mapped buffers, pointers read back from GL, the array
// of index pointers of glMultiDrawElements) and the draw calls, which check the client arrays.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/gl/client_arrays.h"
#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_extents.h"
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
    const auto lengthPtr = args.nullable<GLsizei*>(4, "length", length, extentOf<GLsizei>(1));
    const auto sizePtr = args.data<GLint*>(5, "size", size, extentOf<GLint>(1));
    const auto typePtr = args.data<GLenum*>(6, "type", type, extentOf<GLenum>(1));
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
    const auto lengthPtr = args.nullable<GLsizei*>(3, "length", length, extentOf<GLsizei>(1));
    text = readText(maxLength, [&](GLsizei bufferSize, GLchar* buffer) {
        entry(static_cast<GLhandleARB>(obj), bufferSize, lengthPtr, buffer);
    });
}

template <typename T>
T loadIndex(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The primitive-restart index while restarting is on, else -1.
std::int64_t restartIndex(std::int64_t indexSize) {
    const auto isEnabled = entryPoint<Fn_glIsEnabled>(Entry::glIsEnabled);
    const auto getIntegerv = entryPoint<Fn_glGetIntegerv>(Entry::glGetIntegerv);
    if (isEnabled == nullptr || getIntegerv == nullptr) return -1;
    if (isEnabled(GL_PRIMITIVE_RESTART_FIXED_INDEX)) return (std::int64_t{1} << (8 * indexSize)) - 1;
    if (!isEnabled(GL_PRIMITIVE_RESTART)) return -1;
    GLint index = 0;
    getIntegerv(GL_PRIMITIVE_RESTART_INDEX, &index);
    return static_cast<GLuint>(index);
}

// The highest index among `count` indices of that type, the restart index apart; -1 when there
// is none. They are read from the bound element buffer when one is bound (`indices` is then an
// offset into it).
std::int64_t highestIndex(GLsizei count, GLenum type, const void* indices) {
    const std::int64_t bytes = indexBytes(count, type);
    if (bytes <= 0) return -1;
    std::vector<std::uint8_t> copy;
    const auto* data = static_cast<const std::uint8_t*>(indices);
    if (boundBuffer(GL_ELEMENT_ARRAY_BUFFER) != 0) {
        const auto read = entryPoint<Fn_glGetBufferSubData>(Entry::glGetBufferSubData);
        if (read == nullptr) return -1;
        copy.resize(static_cast<std::size_t>(bytes));
        read(GL_ELEMENT_ARRAY_BUFFER, reinterpret_cast<GLintptr>(indices), bytes, copy.data());
        data = copy.data();
    }
    const std::int64_t size = bytes / count;
    const std::int64_t restart = restartIndex(size);
    std::int64_t highest = -1;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* at = data + i * size;
        const std::int64_t index = size == 1 ? at[0] : size == 2 ? loadIndex<std::uint16_t>(at) : loadIndex<std::uint32_t>(at);
        if (index != restart) highest = std::max(highest, index);
    }
    return highest;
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
    return newMappedHandle(memory, boundBuffer(static_cast<GLenum>(target)),
                           boundBufferSize(static_cast<GLenum>(target)));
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
    const auto names = args.data<const GLuint*>(2, "buffers", buffers, extentOf<GLuint>(n));
    entry(static_cast<GLsizei>(n), names);
    for (GLint i = 0; i < n; ++i)
        releaseBufferHandles(names[i]);
    releaseBufferHandles(0);
}

void w_glGetBufferPointerv(GLint target, GLint pname, GLint params) {
    const auto entry = entryPoint<Fn_glGetBufferPointerv>(Entry::glGetBufferPointerv);
    if (entry == nullptr) return;
    PointerArgs args("glGetBufferPointerv");
    const auto result = args.data<GLint*>(3, "params", params, extentOf<GLint>(1));
    void* pointer = nullptr;
    entry(static_cast<GLenum>(target), static_cast<GLenum>(pname), &pointer);
    // The only pointer of a buffer is its mapping.
    *result = newMappedHandle(pointer, boundBuffer(static_cast<GLenum>(target)),
                              boundBufferSize(static_cast<GLenum>(target)));
}

// ---- pointers read back ----------------------------------------------------------------------

void w_glGetPointerv(GLint pname, GLint params) {
    const auto entry = entryPoint<Fn_glGetPointerv>(Entry::glGetPointerv);
    if (entry == nullptr) return;
    PointerArgs args("glGetPointerv");
    const auto result = args.data<GLint*>(2, "params", params, extentOf<GLint>(1));
    void* pointer = nullptr;
    entry(static_cast<GLenum>(pname), &pointer);
    *result = scriptValueOfArrayPointer(pointer);
}

// ---- drawing from client arrays ----------------------------------------------------------------

void w_glBegin(GLint mode) {
    const auto entry = entryPoint<Fn_glBegin>(Entry::glBegin);
    if (entry == nullptr) return;
    primitiveBegun();
    entry(static_cast<GLenum>(mode));
}

void w_glEnd() {
    const auto entry = entryPoint<Fn_glEnd>(Entry::glEnd);
    if (entry == nullptr) return;
    entry();
    primitiveEnded();
}

void w_glArrayElement(GLint i) {
    const auto entry = entryPoint<Fn_glArrayElement>(Entry::glArrayElement);
    if (entry == nullptr) return;
    checkArrayElement(i);
    entry(i);
}

void w_glDrawArrays(GLint mode, GLint first, GLint count) {
    const auto entry = entryPoint<Fn_glDrawArrays>(Entry::glDrawArrays);
    if (entry == nullptr) return;
    if (first >= 0 && count > 0) checkClientArrays("glDrawArrays", std::int64_t{first} + count - 1);
    entry(static_cast<GLenum>(mode), first, static_cast<GLsizei>(count));
}

void w_glDrawElements(GLint mode, GLint count, GLint aType, GLint indices) {
    const auto entry = entryPoint<Fn_glDrawElements>(Entry::glDrawElements);
    if (entry == nullptr) return;
    PointerArgs args("glDrawElements");
    const auto type = static_cast<GLenum>(aType);
    const auto indexPtr = args.elementOffset<const void*>(4, "indices", indices, extentOf<void>(indexBytes(count, type)));
    checkClientArrays("glDrawElements", highestIndex(count, type, indexPtr));
    entry(static_cast<GLenum>(mode), count, type, indexPtr);
}

// The range the script names is only a promise; the indices themselves are what GL reads.
void w_glDrawRangeElements(GLint mode, GLint start, GLint aEnd, GLint count, GLint aType, GLint indices) {
    const auto entry = entryPoint<Fn_glDrawRangeElements>(Entry::glDrawRangeElements);
    if (entry == nullptr) return;
    PointerArgs args("glDrawRangeElements");
    const auto type = static_cast<GLenum>(aType);
    const auto indexPtr = args.elementOffset<const void*>(6, "indices", indices, extentOf<void>(indexBytes(count, type)));
    checkClientArrays("glDrawRangeElements", highestIndex(count, type, indexPtr));
    entry(static_cast<GLenum>(mode), static_cast<GLuint>(start), static_cast<GLuint>(aEnd), count, type, indexPtr);
}

void w_glMultiDrawArrays(GLint mode, GLint first, GLint count, GLint drawcount) {
    const auto entry = entryPoint<Fn_glMultiDrawArrays>(Entry::glMultiDrawArrays);
    if (entry == nullptr) return;
    PointerArgs args("glMultiDrawArrays");
    const auto firsts = args.data<const GLint*>(2, "first", first, extentOf<GLint>(drawcount));
    const auto counts = args.data<const GLsizei*>(3, "count", count, extentOf<GLsizei>(drawcount));
    for (GLint i = 0; i < drawcount; ++i) {
        if (firsts[i] >= 0 && counts[i] > 0)
            checkClientArrays("glMultiDrawArrays", std::int64_t{firsts[i]} + counts[i] - 1);
    }
    entry(static_cast<GLenum>(mode), firsts, counts, drawcount);
}

// Indices is a script array of DrawCount 32-bit values, each an address or a buffer offset; GL
// wants an array of machine pointers.
void w_glMultiDrawElements(GLint mode, GLint count, GLint aType, GLint indices, GLint drawcount) {
    const auto entry = entryPoint<Fn_glMultiDrawElements>(Entry::glMultiDrawElements);
    if (entry == nullptr) return;
    PointerArgs args("glMultiDrawElements");
    const auto type = static_cast<GLenum>(aType);
    const auto counts = args.data<const GLsizei*>(2, "count", count, extentOf<GLsizei>(drawcount));
    const auto values = args.data<const GLint*>(4, "indices", indices, extentOf<GLint>(drawcount));
    std::vector<const void*> pointers(static_cast<std::size_t>(std::max(drawcount, 0)));
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        pointers[i] = args.elementOffset<const void*>(4, "indices", values[i],
                                                      extentOf<void>(indexBytes(counts[i], type)));
        checkClientArrays("glMultiDrawElements", highestIndex(counts[i], type, pointers[i]));
    }
    entry(static_cast<GLenum>(mode), counts, type, pointers.data(), drawcount);
}

}  // namespace kx::render::gl
