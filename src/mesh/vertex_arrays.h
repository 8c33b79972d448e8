// The per-vertex arrays a triangle mesh keeps beside its positions: normals, colours, secondary
// colours, fog coordinates, up to 32 texture-coordinate sets and up to 32 generic attribute sets,
// each V entries long (V the vertex count of the mesh). An empty array is absent.
//
// An array whose length no longer matches V (the vertex count changed after it was filled) is
// not drawn and not compared: `usable` says whether it may be handed to OpenGL for V vertices.
//
// The stream sections are those of the triangle-mesh record, from the normals on (the animated
// meshes' records use the sections from the colours on). Every presence flag, component count
// and set count is checked: colours have 3 or 4 components, sets 1 to 4 (0 marks a set written
// without values), at most 32 sets; a malformed section throws core::StreamError.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_stream.h"
#include "math/types.h"

namespace kx::mesh {

using math::TVec3f;

inline constexpr std::int32_t kMaxVertexSets = 32;
inline constexpr std::int32_t kTexture0 = 0x84C0;  // GL_TEXTURE0

// One texture-coordinate or attribute set.
struct VertexSet {
    std::int32_t Id = 0;          // texture unit (GL_TEXTURE0 + i) or vertex-attribute index
    std::int32_t Components = 0;  // 1 to 4
    std::vector<float> Values;    // V x Components, empty: none

    bool has() const { return !Values.empty(); }
    bool usable(std::size_t vertices) const {
        return has() && Components >= 1 && Components <= 4 && Values.size() == vertices * Components;
    }
};

struct VertexArrays {
    std::vector<TVec3f> Normals;
    std::vector<float> Colors;  // V x ColorComponents
    std::int32_t ColorComponents = 3;
    std::vector<TVec3f> SecondaryColors;
    std::vector<float> FogCoords;
    std::int32_t TexUnits = 0;  // sets in use
    std::array<VertexSet, kMaxVertexSets> TexCoords;
    std::int32_t AttribArrays = 0;  // sets in use
    std::array<VertexSet, kMaxVertexSets> Attribs;

    // Units GL_TEXTURE0 + i with 2 components, attribute indexes i with 4.
    VertexArrays();

    // The counts of sets in use, within 0 .. 32 whatever the fields hold.
    std::int32_t texUnits() const;
    std::int32_t attribArrays() const;

    bool normalsUsable(std::size_t vertices) const { return !Normals.empty() && Normals.size() == vertices; }
    bool colorsUsable(std::size_t vertices) const;
    bool secondaryUsable(std::size_t vertices) const {
        return !SecondaryColors.empty() && SecondaryColors.size() == vertices;
    }
    bool fogUsable(std::size_t vertices) const { return !FogCoords.empty() && FogCoords.size() == vertices; }

    // Frees every array (counts, units and component counts stay).
    void free();
    // Whether vertices i and j are equal in every array that exists for `vertices` vertices
    // (positions are compared by the caller).
    bool sameVertex(std::size_t i, std::size_t j, std::size_t vertices) const;
    // Keeps the entries of the vertices marked in `keep` (one mark per vertex) in every array
    // that has an entry for each of them.
    void keepVertices(const std::vector<bool>& keep);
};

// Keeps the entries of the marked vertices (one mark per vertex, `per` values each) in an array
// that holds exactly that many; other arrays are left alone.
template <typename T>
void keepVertexEntries(std::vector<T>& values, const std::vector<bool>& keep, std::size_t per = 1) {
    if (per == 0 || values.size() != keep.size() * per) return;
    std::size_t kept = 0;
    for (std::size_t v = 0; v < keep.size(); ++v) {
        if (!keep[v]) continue;
        for (std::size_t k = 0; k < per; ++k)
            values[kept * per + k] = values[v * per + k];
        ++kept;
    }
    values.resize(kept * per);
}

// ---- stream sections ------------------------------------------------------------------------

void writeNormals(core::ByteWriter& out, const VertexArrays& arrays);
// Colours, secondary colours, fog coordinates, texture sets, attribute sets.
void writeColorsToAttribs(core::ByteWriter& out, const VertexArrays& arrays);

std::vector<TVec3f> readNormals(core::ByteReader& in, std::uint32_t vertices);
void readColorsToAttribs(core::ByteReader& in, std::uint32_t vertices, VertexArrays& arrays);


}  // namespace kx::mesh
