/*
 * Works out from GL's own state how many vertices the enabled arrays can supply, and throws a
 * script error when a draw would go past that. clientArrayLimit starts at kUnlimited and lets each
 * enabled array lower the limit through keepFewest: fixed arrays first, then texture coordinates
 * per unit, then vertex attributes. checkClientArrays measures afresh on every call.
 * primitiveBegun stores one measurement that checkArrayElement uses until primitiveEnded clears
 * it, so primitiveBegun has to run before GL itself enters glBegin.
 */
#include "render/gl/client_arrays.h"

#include <GL/glext.h>

#include <limits>
#include <string>

#include "render/gl/gl_entries.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_pointers.h"
#include "script/errors.h"

namespace kx::render::gl {
namespace {

constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

// Where one array's vertices come from, as GL describes it.
struct ArraySource {
    const char* name;
    const void* pointer;   // an offset when `buffer` is set
    GLuint buffer;
    std::int64_t elementBytes;
    std::int64_t stride;   // 0: the elements lie side by side
};

// The GL state queries the checks need; each is null when the driver lacks it.
struct Queries {
    // The entry points are looked up again for each Queries object, so once per clientArrayLimit
    // call.
    Fn_glGetIntegerv integer = entryPoint<Fn_glGetIntegerv>(Entry::glGetIntegerv);
    Fn_glIsEnabled enabled = entryPoint<Fn_glIsEnabled>(Entry::glIsEnabled);
    Fn_glGetPointerv pointer = entryPoint<Fn_glGetPointerv>(Entry::glGetPointerv);
    Fn_glGetVertexAttribivARB attribute = entryPoint<Fn_glGetVertexAttribivARB>(Entry::glGetVertexAttribivARB);
    Fn_glGetVertexAttribPointervARB attributePointer =
        entryPoint<Fn_glGetVertexAttribPointervARB>(Entry::glGetVertexAttribPointervARB);
    Fn_glClientActiveTexture clientActiveTexture =
        entryPoint<Fn_glClientActiveTexture>(Entry::glClientActiveTexture);
    Fn_glBindBuffer bindBuffer = entryPoint<Fn_glBindBuffer>(Entry::glBindBuffer);
    Fn_glGetBufferParameteriv bufferParameter = entryPoint<Fn_glGetBufferParameteriv>(Entry::glGetBufferParameteriv);

    GLint get(GLenum pname) const {
        // Stays 0 when the entry point is missing or GL rejects the name, since a failed query
        // writes nothing. Callers read that 0 as no buffer, no stride or no units.
        GLint value = 0;
        if (integer != nullptr) integer(pname, &value);
        return value;
    }
    const void* address(GLenum pname) const {
        void* value = nullptr;
        if (pointer != nullptr) pointer(pname, &value);
        return value;
    }
};

std::int64_t componentBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT:
            return 2;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT:
        case GL_FIXED:
            return 4;
        case GL_DOUBLE:
            return 8;
        default:
            return 0;  // a packed type: one word for the whole element
    }
}

// Bytes of one element of `size` components (GL_BGRA means four) of that type.
std::int64_t elementBytes(GLint size, GLenum type) {
    // Three GL_FLOAT components take 3 * 4 = 12 bytes, and GL_BGRA with GL_UNSIGNED_BYTE takes 4 *
    // 1 = 4. GL_BGRA is an enum passed in place of a count, so it must not be multiplied itself.
    const std::int64_t component = componentBytes(type);
    if (component == 0) return 4;
    return (size == GL_BGRA ? 4 : size) * component;
}

// The size of a buffer object, read while it is bound to GL_ARRAY_BUFFER for a moment.
std::uint64_t bufferSize(const Queries& q, GLuint buffer) {
    // With no way to ask, the buffer counts as empty, so a draw that reads from it is refused.
    if (q.bindBuffer == nullptr || q.bufferParameter == nullptr) return 0;
    // The script's own binding is saved and put back, because its next pointer or buffer data call
    // acts on whatever is bound here.
    const GLint bound = q.get(GL_ARRAY_BUFFER_BINDING);
    q.bindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint size = 0;
    q.bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    q.bindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The last vertex needs room for its element only, not for a whole stride. With 44 bytes, 12-byte
// elements and a stride of 16 the result is (44 - 12) / 16 + 1 = 3: the third vertex fills bytes
// 32 to 43, although 44 / 16 is only 2.
std::int64_t verticesOf(const Queries& q, const ArraySource& a) {
    std::uint64_t available = 0;
    if (a.buffer != 0) {
        const std::uint64_t size = bufferSize(q, a.buffer);
        const auto offset = reinterpret_cast<std::uintptr_t>(a.pointer);
        // The comparison comes first because the subtraction is unsigned: an offset past the end
        // would wrap to a huge size.
        available = offset < size ? size - offset : 0;
    } else {
        available = bytesBehind(a.pointer);
    }
    const auto element = static_cast<std::uint64_t>(a.elementBytes);
    const auto stride = static_cast<std::uint64_t>(a.stride > 0 ? a.stride : a.elementBytes);
    // Guards the unsigned subtraction and the division below. Less than one full element means no
    // vertex at all.
    if (available < element || stride == 0) return 0;
    return static_cast<std::int64_t>((available - element) / stride + 1);
}

void keepFewest(ClientArrayLimit& limit, const Queries& q, const ArraySource& a) {
    const std::int64_t vertices = verticesOf(q, a);
    // The comparison is strict, so on a tie the array examined first keeps its name in the error
    // message.
    if (vertices < limit.vertices) limit = ClientArrayLimit{vertices, a.name};
}

// A fixed-function array: its enable, its size (or a fixed component count), type, stride,
// pointer and buffer binding.
struct FixedArray {
    const char* name;
    GLenum enable, size, type, stride, pointer, binding;
    GLint components;  // when `size` is 0
};

constexpr FixedArray kFixedArrays[] = {
    {"vertex", GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
     GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_BUFFER_BINDING, 0},
    {"normal", GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_POINTER,
     GL_NORMAL_ARRAY_BUFFER_BINDING, 3},
    {"colour", GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
     GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_BUFFER_BINDING, 0},
    {"index", GL_INDEX_ARRAY, 0, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE, GL_INDEX_ARRAY_POINTER,
     GL_INDEX_ARRAY_BUFFER_BINDING, 1},
    {"edge flag", GL_EDGE_FLAG_ARRAY, 0, 0, GL_EDGE_FLAG_ARRAY_STRIDE, GL_EDGE_FLAG_ARRAY_POINTER,
     GL_EDGE_FLAG_ARRAY_BUFFER_BINDING, 1},
    {"fog coordinate", GL_FOG_COORD_ARRAY, 0, GL_FOG_COORD_ARRAY_TYPE, GL_FOG_COORD_ARRAY_STRIDE,
     GL_FOG_COORD_ARRAY_POINTER, GL_FOG_COORD_ARRAY_BUFFER_BINDING, 1},
    {"secondary colour", GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_SIZE, GL_SECONDARY_COLOR_ARRAY_TYPE,
     GL_SECONDARY_COLOR_ARRAY_STRIDE, GL_SECONDARY_COLOR_ARRAY_POINTER, GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING, 0},
};
// Kept out of kFixedArrays because this state exists once per client texture unit and has to be
// read for each of them.
constexpr FixedArray kTextureCoordinates{"texture coordinate", GL_TEXTURE_COORD_ARRAY,
                                         GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                                         GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER,
                                         GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, 0};

void addFixedArray(ClientArrayLimit& limit, const Queries& q, const FixedArray& a) {
    // GL does not read a disabled array, so a stale pointer left in one must not limit the draw.
    if (q.enabled == nullptr || q.enabled(a.enable) == GL_FALSE) return;
    const GLint size = a.size != 0 ? q.get(a.size) : a.components;
    // A 0 in the table means there is nothing to query: normals take their fixed 3 components, and
    // edge flags, which have no type, take one byte each.
    const std::int64_t bytes = a.type != 0 ? elementBytes(size, static_cast<GLenum>(q.get(a.type))) : 1;
    keepFewest(limit, q,
               ArraySource{a.name, q.address(a.pointer), static_cast<GLuint>(q.get(a.binding)), bytes, q.get(a.stride)});
}

void addTextureCoordinateArrays(ClientArrayLimit& limit, const Queries& q) {
    if (q.clientActiveTexture == nullptr) {
        addFixedArray(limit, q, kTextureCoordinates);
        return;
    }
    // GL answers texture coordinate queries for the active client unit only, so the loop selects
    // each unit in turn.
    const GLint active = q.get(GL_CLIENT_ACTIVE_TEXTURE);
    // GL_MAX_TEXTURE_COORDS reads as 0 where the driver does not know it, and the older
    // fixed-function unit count is used instead.
    const GLint units = q.get(GL_MAX_TEXTURE_COORDS) > 0 ? q.get(GL_MAX_TEXTURE_COORDS) : q.get(GL_MAX_TEXTURE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        q.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        addFixedArray(limit, q, kTextureCoordinates);
    }
    // Without this the script's next glTexCoordPointer would set the array of the last unit
    // visited.
    q.clientActiveTexture(static_cast<GLenum>(active));
}

void addAttributeArrays(ClientArrayLimit& limit, const Queries& q) {
    if (q.attribute == nullptr || q.attributePointer == nullptr) return;
    const GLint count = q.get(GL_MAX_VERTEX_ATTRIBS_ARB);
    for (GLint i = 0; i < count; ++i) {
        const auto index = static_cast<GLuint>(i);
        auto get = [&](GLenum pname) {
            GLint value = 0;
            q.attribute(index, pname, &value);
            return value;
        };
        // The enable is tested before the pointer is fetched, so attributes that are switched off
        // do not lower the limit.
        if (get(GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB) == 0) continue;
        void* pointer = nullptr;
        q.attributePointer(index, GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
        keepFewest(limit, q,
                   ArraySource{"vertex attribute", pointer, static_cast<GLuint>(get(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB)),
                               elementBytes(get(GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB),
                                            static_cast<GLenum>(get(GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB))),
                               get(GL_VERTEX_ATTRIB_ARRAY_STRIDE_ARB)});
    }
}

// Set between glBegin and glEnd: the arrays as they were at glBegin.
struct Primitive {
    bool open = false;
    ClientArrayLimit limit{kUnlimited, ""};
};

Primitive& primitive() {
    static Primitive state;
    return state;
}

// `last` is an index and the limit a count: with 4 vertices, index 3 passes and index 4 throws.
void checkAgainst(const ClientArrayLimit& limit, const char* function, std::int64_t last) {
    if (last < limit.vertices) return;
    throw script::EScriptError(std::string(function) + ": the " + limit.array + " array holds " +
                               std::to_string(limit.vertices) + " vertices; vertex " + std::to_string(last) +
                               " was to be drawn");
}

}  // namespace

ClientArrayLimit clientArrayLimit() {
    const Queries q;
    ClientArrayLimit limit{kUnlimited, ""};
    for (const FixedArray& a : kFixedArrays)
        addFixedArray(limit, q, a);
    addTextureCoordinateArrays(limit, q);
    addAttributeArrays(limit, q);
    return limit;
}

void checkClientArrays(const char* function, std::int64_t last) {
    // A negative last index names no vertex, as count - 1 does for a count of 0, so there is
    // nothing to check.
    if (last < 0) return;
    checkAgainst(clientArrayLimit(), function, last);
}

void primitiveBegun() {
    // The measurement replaces any earlier one whole. Arrays the script changes before glEnd are
    // not measured again.
    primitive() = Primitive{true, clientArrayLimit()};
}

void primitiveEnded() {
    // Back to closed, so later glArrayElement checks query GL again.
    primitive() = Primitive{};
}

void checkArrayElement(GLint index) {
    if (index < 0) return;  // GL refuses it
    const Primitive& p = primitive();
    // Outside a primitive every call repeats the full set of state queries; inside one it costs a
    // single comparison.
    checkAgainst(p.open ? p.limit : clientArrayLimit(), "glArrayElement", index);
}

}  // namespace kx::render::gl
