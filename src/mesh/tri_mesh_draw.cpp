// TTriMesh: drawing through OpenGL client arrays.
//
// The arrays live in engine memory, so no buffer object may be bound while they are drawn (GL
// would take the addresses for offsets into the buffer): with OpenGL 1.5 both buffer bindings are
// reset to 0 first.
#include "mesh/tri_mesh.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"

namespace kx::mesh {

namespace {

// For each set below `inUse`: its unit made client-active (OpenGL 1.3), then `each`; afterwards
// unit 0 is client-active again.
template <typename Each>
void forEachTextureSet(const VertexArrays& arrays, Each each) {
    const bool gl13 = gl::glCapabilities().gl13;
    const std::int32_t inUse = arrays.texUnits();
    for (std::int32_t k = 0; k < inUse; ++k) {
        const VertexSet& set = arrays.TexCoords[static_cast<std::size_t>(k)];
        if (gl13) gl::glClientActiveTexture(static_cast<GLenum>(set.Id));
        each(set);
    }
    // The reset is sent only when the last set selected another unit. With three default sets the
    // last is GL_TEXTURE0 + 2 and unit 0 is selected again; with one default set unit 0 is still
    // selected and the call is saved.
    if (gl13 && inUse > 0 && arrays.TexCoords[static_cast<std::size_t>(inUse - 1)].Id != kTexture0)
        gl::glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace

// Hands GL the address of each array that fits the present vertex count. GL reads through these
// addresses at draw time, so the arrays must not be resized or released before
// DisableClientStateArrays, which repeats the same tests and so needs the same vertex count and
// array lengths.
void TTriMesh::EnableClientStateArrays() {
    const gl::GLCapabilities& caps = gl::glCapabilities();
    const std::size_t v = vertexCount();
    if (caps.gl15) {
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The mesh is dereferenced only here, which relies on vertexCount() being 0 when there is no
    // mesh.
    if (v > 0) {
        gl::glEnableClientState(GL_VERTEX_ARRAY);
        gl::glVertexPointer(3, GL_FLOAT, 0, GetMesh()->vertices().data());
    }
    // An array filled for another vertex count stays off, because GL would read past its end:
    // normals for 8 vertices would be read up to entry 9 on a mesh of 10.
    if (arrays.normalsUsable(v)) {
        gl::glEnableClientState(GL_NORMAL_ARRAY);
        gl::glNormalPointer(GL_FLOAT, 0, arrays.Normals.data());
    }
    if (arrays.colorsUsable(v)) {
        gl::glEnableClientState(GL_COLOR_ARRAY);
        gl::glColorPointer(arrays.ColorComponents, GL_FLOAT, 0, arrays.Colors.data());
    }
    // The pointer calls for secondary colours and fog coordinates belong to OpenGL 1.4, hence the
    // extra test on both.
    if (caps.gl14 && arrays.secondaryUsable(v)) {
        gl::glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        gl::glSecondaryColorPointer(3, GL_FLOAT, 0, arrays.SecondaryColors.data());
    }
    if (caps.gl14 && arrays.fogUsable(v)) {
        gl::glEnableClientState(GL_FOG_COORDINATE_ARRAY);
        gl::glFogCoordPointer(GL_FLOAT, 0, arrays.FogCoords.data());
    }
    // Set 0 decides for all texture sets: unless it fits the vertex count, none is enabled.
    if (arrays.TexCoords[0].usable(v))
        forEachTextureSet(arrays, [v](const VertexSet& set) {
            if (!set.usable(v)) return;
            gl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl::glTexCoordPointer(set.Components, GL_FLOAT, 0, set.Values.data());
        });
    for (std::int32_t k = 0; k < arrays.attribArrays(); ++k) {
        const VertexSet& set = arrays.Attribs[static_cast<std::size_t>(k)];
        if (!set.usable(v)) continue;
        // The attribute index comes from the Id of the set, not from its position k; the two agree
        // only while the defaults of the VertexArrays constructor stand.
        gl::glEnableVertexAttribArrayARB(static_cast<GLuint>(set.Id));
        gl::glVertexAttribPointerARB(static_cast<GLuint>(set.Id), set.Components, GL_FLOAT, GL_FALSE, 0,
                                     set.Values.data());
    }
}

void TTriMesh::DisableClientStateArrays() {
    const gl::GLCapabilities& caps = gl::glCapabilities();
    const std::size_t v = vertexCount();
    if (v > 0) gl::glDisableClientState(GL_VERTEX_ARRAY);
    if (arrays.normalsUsable(v)) gl::glDisableClientState(GL_NORMAL_ARRAY);
    if (arrays.colorsUsable(v)) gl::glDisableClientState(GL_COLOR_ARRAY);
    if (caps.gl14 && arrays.secondaryUsable(v)) gl::glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    if (caps.gl14 && arrays.fogUsable(v)) gl::glDisableClientState(GL_FOG_COORDINATE_ARRAY);
    // The sets are not tested one by one here, since disabling an array that is already off
    // changes nothing in GL. The same holds for the attribute arrays below.
    if (arrays.TexCoords[0].usable(v))
        forEachTextureSet(arrays, [](const VertexSet&) { gl::glDisableClientState(GL_TEXTURE_COORD_ARRAY); });
    for (std::int32_t k = 0; k < arrays.attribArrays(); ++k)
        gl::glDisableVertexAttribArrayARB(static_cast<GLuint>(arrays.Attribs[static_cast<std::size_t>(k)].Id));
}

// Draws the triangles first to last, both included, in as few calls as the invalid ones allow.
// With first 0, last 5 and triangle 2 invalid, it draws 0 to 1 with 6 indices and then 3 to 5 with
// 9. A range with last below first draws nothing.
void TTriMesh::drawValidTriangles(const TMesh& mesh, std::int32_t first, std::int32_t last) {
    for (std::int32_t t = first; t <= last;) {
        if (!mesh.validTriangle(t)) {
            ++t;
            continue;
        }
        std::int32_t end = t;
        while (end + 1 <= last && mesh.validTriangle(end + 1))
            ++end;
        // A run can go out in one call because the triangles lie one after another in memory, so
        // the indices of triangle t start the whole run.
        gl::glDrawElements(GL_TRIANGLES, (end - t + 1) * 3, GL_UNSIGNED_INT,
                           mesh.triangles()[static_cast<std::size_t>(t)].v);
        t = end + 1;
    }
}

// The arrays are enabled once around all lists, and each list sets its shaders just before its own
// triangles. Without a mesh the shaders are still set, but nothing is drawn.
void TTriMesh::DrawObj() {
    EnableClientStateArrays();
    const TMesh* mesh = GetMesh();
    const std::int32_t triangles = mesh != nullptr ? mesh->GetTriNum() : 0;
    for (const TTriList& list : TriLists) {
        displayShaders(list);
        const auto [first, last] = rangeOf(list, triangles);
        if (mesh != nullptr) drawValidTriangles(*mesh, first, last);
    }
    DisableClientStateArrays();
}

}  // namespace kx::mesh
