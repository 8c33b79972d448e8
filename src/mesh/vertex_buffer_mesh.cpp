/*
 * Keeps copies of the mesh arrays and triangle indices in GL buffer objects and draws from them.
 * UseVertexBuffers fills the buffers and notes the vertex count they were filled for; DrawObj
 * compares it with the present count and falls back to the client arrays of TTriMesh when the
 * positions or indices cannot be used. Within a buffered draw each component is chosen separately,
 * from its buffer if current and otherwise from memory. Edits to the arrays reach the buffers only
 * through another UseVertexBuffers call. Binding, deleting and uploading need a current GL
 * context.
 */
#include "mesh/vertex_buffer_mesh.h"

#include <cstdint>

#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"

namespace kx::mesh {

namespace {

bool gl15() {
    return gl::glCapabilities().gl15;
}

// Creates the buffer at the first upload and reuses its name afterwards; glBufferData replaces the
// whole storage, so the size may change between uploads. The buffer stays bound, so callers end
// with unbindBuffers.
template <typename T>
void upload(std::uint32_t& name, GLenum target, const T* data, std::size_t count, GLenum usage) {
    if (name == 0) gl::glGenBuffers(1, &name);
    gl::glBindBuffer(target, name);
    gl::glBufferData(target, static_cast<GLsizeiptr>(count * sizeof(T)), data, usage);
}

// A buffer left bound would make GL take later client-array addresses for offsets into it.
void unbindBuffers() {
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Byte offset 0 into the bound buffer.
const void* const kBufferStart = nullptr;

}  // namespace

// Deletes GL objects, so the context that owns them must still be current when the mesh is
// destroyed.
TVertexBufferMesh::~TVertexBufferMesh() {
    FreeClientStateBuffers();
}

// Visits the buffers of all sets, not only those in use, so that buffers remain reachable after a
// set count is lowered. `visit` is a plain function pointer and takes lambdas without captures
// only.
void TVertexBufferMesh::eachBuffer(void (*visit)(Buffer&)) {
    for (Buffer* buffer : {&vertex_, &normal_, &color_, &secondary_, &fog_, &index_})
        visit(*buffer);
    for (Buffer& buffer : texCoords_)
        visit(buffer);
    for (Buffer& buffer : attribs_)
        visit(buffer);
}

void TVertexBufferMesh::UseVertexBuffers() {
    if (!gl15()) return;
    const std::size_t v = vertexCount();
    const TMesh* mesh = GetMesh();
    auto uploadArray = [v](Buffer& buffer, const auto* data, std::size_t count, GLenum usage) {
        upload(buffer.name, GL_ARRAY_BUFFER, data, count, usage);
        // Records vertices, not values: colours of 10 vertices with 4 components upload 40 floats
        // but note 10, which makes all components comparable in current().
        buffer.elements = v;
    };
    uploadArray(vertex_, mesh != nullptr ? mesh->vertices().data() : nullptr, v, GL_DYNAMIC_DRAW);
    if (arrays.normalsUsable(v)) uploadArray(normal_, arrays.Normals.data(), v, GL_DYNAMIC_DRAW);
    if (arrays.colorsUsable(v)) uploadArray(color_, arrays.Colors.data(), arrays.Colors.size(), GL_STATIC_DRAW);
    if (arrays.secondaryUsable(v)) uploadArray(secondary_, arrays.SecondaryColors.data(), v, GL_STATIC_DRAW);
    if (arrays.fogUsable(v)) uploadArray(fog_, arrays.FogCoords.data(), v, GL_STATIC_DRAW);
    for (std::int32_t k = 0; k < arrays.texUnits(); ++k) {
        const VertexSet& set = arrays.TexCoords[static_cast<std::size_t>(k)];
        if (set.usable(v)) uploadArray(texCoords_[static_cast<std::size_t>(k)], set.Values.data(), set.Values.size(), GL_STATIC_DRAW);
    }
    for (std::int32_t k = 0; k < arrays.attribArrays(); ++k) {
        const VertexSet& set = arrays.Attribs[static_cast<std::size_t>(k)];
        if (set.usable(v)) uploadArray(attribs_[static_cast<std::size_t>(k)], set.Values.data(), set.Values.size(), GL_STATIC_DRAW);
    }
    const std::size_t triangles = mesh != nullptr ? static_cast<std::size_t>(mesh->GetTriNum()) : 0;
    // An index buffer is created even for zero triangles, so a nonzero name here tells that an
    // upload has taken place; RebuildGLObjects relies on that.
    upload(index_.name, GL_ELEMENT_ARRAY_BUFFER, mesh != nullptr ? mesh->triangles().data() : nullptr, triangles,
           GL_STATIC_DRAW);
    index_.elements = triangles;
    // One invalid triangle rules out drawing from the buffers, since DrawObj sends whole ranges
    // there without testing them. The fallback leaves out the invalid triangles one by one.
    indicesValid_ = true;
    for (std::size_t t = 0; t < triangles; ++t)
        indicesValid_ = indicesValid_ && mesh->validTriangle(static_cast<std::int32_t>(t));
    unbindBuffers();
}

// A vertex count changed since the upload makes this false until UseVertexBuffers runs again.
bool TVertexBufferMesh::drawsFromBuffers() const {
    return gl15() && index_.name != 0 && indicesValid_ && vertex_.name != 0 && vertex_.elements == vertexCount();
}

// A buffer is current when it was filled for as many vertices as the positions; one left from an
// upload with another vertex count is passed over.
const TVertexBufferMesh::Buffer* TVertexBufferMesh::current(const Buffer& buffer) const {
    return buffer.name != 0 && buffer.elements == vertex_.elements ? &buffer : nullptr;
}

// When the buffers cannot be used, the client arrays are enabled instead. Otherwise buffers and
// memory may be mixed within one draw, so arrays read from memory must stay unchanged until the
// draw is done.
void TVertexBufferMesh::EnableClientStateBuffers() {
    if (!drawsFromBuffers()) return EnableClientStateArrays();
    const gl::GLCapabilities& caps = gl::glCapabilities();
    const std::size_t v = vertexCount();
    // Binds the component's buffer and answers offset 0, or unbinds and answers its memory.
    auto source = [this](const Buffer& buffer, const void* memory) {
        const bool fromBuffer = current(buffer) != nullptr;
        // GL ties the array to the buffer bound at the moment of the pointer call. As `source` is
        // evaluated as an argument of that call, the binding is in place in time.
        gl::glBindBuffer(GL_ARRAY_BUFFER, fromBuffer ? buffer.name : 0);
        return fromBuffer ? kBufferStart : memory;
    };
    gl::glEnableClientState(GL_VERTEX_ARRAY);
    // No memory address is needed: drawsFromBuffers() has already made sure that the positions are
    // current.
    gl::glVertexPointer(3, GL_FLOAT, 0, source(vertex_, nullptr));
    if (current(normal_) || arrays.normalsUsable(v)) {
        gl::glEnableClientState(GL_NORMAL_ARRAY);
        gl::glNormalPointer(GL_FLOAT, 0, source(normal_, arrays.Normals.data()));
    }
    if (current(color_) || arrays.colorsUsable(v)) {
        gl::glEnableClientState(GL_COLOR_ARRAY);
        gl::glColorPointer(arrays.ColorComponents, GL_FLOAT, 0, source(color_, arrays.Colors.data()));
    }
    if (caps.gl14 && (current(secondary_) || arrays.secondaryUsable(v))) {
        gl::glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        gl::glSecondaryColorPointer(3, GL_FLOAT, 0, source(secondary_, arrays.SecondaryColors.data()));
    }
    if (caps.gl14 && (current(fog_) || arrays.fogUsable(v))) {
        gl::glEnableClientState(GL_FOG_COORDINATE_ARRAY);
        gl::glFogCoordPointer(GL_FLOAT, 0, source(fog_, arrays.FogCoords.data()));
    }
    if (current(texCoords_[0])) {
        for (std::int32_t k = 0; k < arrays.texUnits(); ++k) {
            const VertexSet& set = arrays.TexCoords[static_cast<std::size_t>(k)];
            const Buffer& buffer = texCoords_[static_cast<std::size_t>(k)];
            // Needs no OpenGL 1.3 test, as this path is reached only with OpenGL 1.5.
            gl::glClientActiveTexture(static_cast<GLenum>(set.Id));
            if (!current(buffer) && !set.usable(v)) continue;
            gl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl::glTexCoordPointer(set.Components, GL_FLOAT, 0, source(buffer, set.Values.data()));
        }
        gl::glClientActiveTexture(GL_TEXTURE0);
    }
    for (std::int32_t k = 0; k < arrays.attribArrays(); ++k) {
        const VertexSet& set = arrays.Attribs[static_cast<std::size_t>(k)];
        const Buffer& buffer = attribs_[static_cast<std::size_t>(k)];
        if (!current(buffer) && !set.usable(v)) continue;
        gl::glEnableVertexAttribArrayARB(static_cast<GLuint>(set.Id));
        gl::glVertexAttribPointerARB(static_cast<GLuint>(set.Id), set.Components, GL_FLOAT, GL_FALSE, 0,
                                     source(buffer, set.Values.data()));
    }
    // The arrays set above keep their own buffers, so clearing the binding does not affect them.
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Tests whether a buffer exists rather than whether it is current, and so may disable more than
// was enabled, which GL permits. It also covers the arrays enabled by the fallback in
// EnableClientStateBuffers.
void TVertexBufferMesh::DisableClientStateBuffers() {
    if (!gl15()) return DisableClientStateArrays();
    const gl::GLCapabilities& caps = gl::glCapabilities();
    const std::size_t v = vertexCount();
    gl::glDisableClientState(GL_VERTEX_ARRAY);
    if (normal_.name != 0 || arrays.normalsUsable(v)) gl::glDisableClientState(GL_NORMAL_ARRAY);
    if (color_.name != 0 || arrays.colorsUsable(v)) gl::glDisableClientState(GL_COLOR_ARRAY);
    if (caps.gl14 && (secondary_.name != 0 || arrays.secondaryUsable(v)))
        gl::glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    if (caps.gl14 && (fog_.name != 0 || arrays.fogUsable(v))) gl::glDisableClientState(GL_FOG_COORDINATE_ARRAY);
    for (std::int32_t k = 0; k < arrays.texUnits(); ++k) {
        gl::glClientActiveTexture(static_cast<GLenum>(arrays.TexCoords[static_cast<std::size_t>(k)].Id));
        gl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (arrays.texUnits() > 0) gl::glClientActiveTexture(GL_TEXTURE0);
    for (std::int32_t k = 0; k < arrays.attribArrays(); ++k)
        gl::glDisableVertexAttribArrayARB(static_cast<GLuint>(arrays.Attribs[static_cast<std::size_t>(k)].Id));
    unbindBuffers();
}

// Resetting each entry clears its name, so a second call deletes nothing and drawsFromBuffers()
// turns false.
void TVertexBufferMesh::FreeClientStateBuffers() {
    if (!gl15()) return;
    eachBuffer([](Buffer& buffer) {
        if (buffer.name != 0) gl::glDeleteBuffers(1, &buffer.name);
        buffer = {};
    });
}

void TVertexBufferMesh::DrawObj() {
    if (!drawsFromBuffers()) return TTriMesh::DrawObj();
    EnableClientStateBuffers();
    // While this buffer is bound, the last argument of glDrawElements is a byte offset into it
    // instead of an address.
    gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_.name);
    // The ranges are limited by the number of triangles uploaded, not by that of the mesh, which
    // may have changed since.
    const auto uploaded = static_cast<std::int32_t>(index_.elements);
    for (const TTriList& list : TriLists) {
        displayShaders(list);
        const auto [first, last] = rangeOf(list, uploaded);
        if (last < first) continue;
        // Three 32-bit indices take 12 bytes, so a list starting at triangle 10 begins at byte
        // 120.
        const std::uintptr_t offset = static_cast<std::uintptr_t>(first) * sizeof(TTriIndices);
        gl::glDrawElements(GL_TRIANGLES, (last - first + 1) * 3, GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
    }
    DisableClientStateBuffers();
}

// Fills the buffers again after a change of context, but only for a mesh that had been uploaded
// before.
void TVertexBufferMesh::RebuildGLObjects() {
    // The names belonged to the old context; the new one has none of them.
    const bool uploaded = index_.name != 0;
    // The names are dropped without glDeleteBuffers, because in the new context the same numbers
    // could belong to other objects. With the names at 0, upload() generates new ones.
    eachBuffer([](Buffer& buffer) { buffer = {}; });
    if (uploaded) UseVertexBuffers();
}

}  // namespace kx::mesh
