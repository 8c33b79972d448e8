/*
 * Checks, compares, compacts and streams the optional per-vertex arrays of a mesh. The set counts
 * are public fields, so the loops over sets in use go through texUnits() and attribArrays(), which
 * clamp them to the array bounds. Comparison looks only at arrays that fit the given vertex count
 * and treats the rest as equal. The stream functions come in pairs that must keep the same order
 * of sections; array lengths are not written, as the reader derives them from the vertex count and
 * the component counts.
 */
#include "mesh/vertex_arrays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "math/compare.h"
#include "mesh/vector_io.h"

namespace kx::mesh {

namespace {

constexpr float kFogTolerance = math::kTiny;  // fog and one-component sets differ by at most 2^-14

// A count of -1 becomes 0 and 40 becomes 32, so loops up to the result stay inside the set arrays.
std::int32_t setsInUse(std::int32_t count) {
    return std::clamp(count, 0, kMaxVertexSets);
}

// Entries i and j of a set with `components` values per vertex.
bool sameEntry(const float* a, const float* b, std::int32_t components, bool texture) {
    // The `texture` flag picks the comparison functions for texture coordinates or for plain
    // vectors; a single component has one test for both.
    switch (components) {
    case 1:
        return std::fabs(a[0] - b[0]) <= kFogTolerance;
    case 2:
        return texture ? math::t2feq({a[0], a[1]}, {b[0], b[1]}) : math::v2feq({a[0], a[1]}, {b[0], b[1]});
    case 3:
        return texture ? math::t3feq({a[0], a[1], a[2]}, {b[0], b[1], b[2]})
                       : math::v3feq({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    case 4:
        return texture ? math::t4feq({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]})
                       : math::v4feq({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]});
    default:
        return true;  // other component counts are not compared
    }
}

bool sameInSets(const std::array<VertexSet, kMaxVertexSets>& sets, std::int32_t inUse, std::size_t i,
                std::size_t j, std::size_t vertices, bool texture) {
    for (std::int32_t k = 0; k < inUse; ++k) {
        const VertexSet& set = sets[static_cast<std::size_t>(k)];
        // This test also protects the indexing below: it guarantees 1 to 4 components and a length
        // of vertices times components.
        if (!set.usable(vertices)) continue;
        const std::size_t n = static_cast<std::size_t>(set.Components);
        // Entry i starts at i * n: with 2 components, vertex 3 has values 6 and 7.
        if (!sameEntry(&set.Values[i * n], &set.Values[j * n], set.Components, texture)) return false;
    }
    return true;
}

void writeFlag(core::ByteWriter& out, bool present) {
    out.write(static_cast<std::int32_t>(present ? 1 : 0));
}

// Any value other than 0 counts as present, though writeFlag writes only 0 or 1.
bool readFlag(core::ByteReader& in, std::string_view what) {
    return in.read<std::int32_t>(what) != 0;
}

// Layout: the number of sets, then all Ids together, then for each set its component count
// followed by its values. `inUse` indexes the array directly, so callers pass the clamped count.
void writeSets(core::ByteWriter& out, const std::array<VertexSet, kMaxVertexSets>& sets, std::int32_t inUse) {
    out.write(inUse);
    for (std::int32_t k = 0; k < inUse; ++k)
        out.write(sets[static_cast<std::size_t>(k)].Id);
    for (std::int32_t k = 0; k < inUse; ++k) {
        const VertexSet& set = sets[static_cast<std::size_t>(k)];
        // A set without values is written with 0 components, so that none are read back.
        out.write(set.has() ? set.Components : 0);
        for (const float value : set.Values)
            out.write(value);
    }
}

// Reads what writeSets wrote and returns the number of sets. Entries from that number on are not
// touched.
std::int32_t readSets(core::ByteReader& in, std::uint32_t vertices, std::array<VertexSet, kMaxVertexSets>& sets,
                      std::string_view what) {
    // Each set has at least a 4-byte Id, and more than 32 sets would run past the array.
    const std::uint32_t count = in.count(what, 4, kMaxVertexSets);
    for (std::uint32_t k = 0; k < count; ++k)
        sets[k].Id = in.read<std::int32_t>(what);
    for (std::uint32_t k = 0; k < count; ++k) {
        const auto components = in.read<std::int32_t>(what);
        // The check has to come before the cast below, which would turn a negative count into a
        // huge unsigned one.
        if (components < 0 || components > 4)
            in.fail(what, "set " + std::to_string(k) + " has " + std::to_string(components) + " components");
        sets[k].Components = components;
        // The product is formed in 64 bits so that it cannot wrap: 100 vertices with 2 components
        // ask for 200 floats. With 0 components nothing is read and the set counts as absent.
        sets[k].Values = readFloats(in, std::uint64_t{vertices} * static_cast<std::uint32_t>(components), what);
    }
    return static_cast<std::int32_t>(count);
}

}  // namespace

// Id and component count are set for all 32 sets, so filling Values and raising the count is
// enough to use one with the default layout.
VertexArrays::VertexArrays() {
    for (std::int32_t k = 0; k < kMaxVertexSets; ++k) {
        TexCoords[static_cast<std::size_t>(k)].Id = kTexture0 + k;
        TexCoords[static_cast<std::size_t>(k)].Components = 2;
        Attribs[static_cast<std::size_t>(k)].Id = k;
        Attribs[static_cast<std::size_t>(k)].Components = 4;
    }
}

std::int32_t VertexArrays::texUnits() const {
    return setsInUse(TexUnits);
}

std::int32_t VertexArrays::attribArrays() const {
    return setsInUse(AttribArrays);
}

// The component count is checked before it is cast and multiplied. Ten vertices with 4 components
// need exactly 40 floats.
bool VertexArrays::colorsUsable(std::size_t vertices) const {
    return !Colors.empty() && (ColorComponents == 3 || ColorComponents == 4) &&
           Colors.size() == vertices * static_cast<std::size_t>(ColorComponents);
}

// Afterwards every usable test answers false, since each of them requires a non-empty array.
void VertexArrays::free() {
    Normals.clear();
    Colors.clear();
    SecondaryColors.clear();
    FogCoords.clear();
    for (VertexSet& set : TexCoords)
        set.Values.clear();
    for (VertexSet& set : Attribs)
        set.Values.clear();
}

// Both i and j must be below `vertices`; they are not checked. An array that is absent or of
// another length does not count as a difference, so with no usable array at all any two vertices
// are the same here.
bool VertexArrays::sameVertex(std::size_t i, std::size_t j, std::size_t vertices) const {
    if (normalsUsable(vertices) && !math::veq(Normals[i], Normals[j])) return false;
    if (colorsUsable(vertices)) {
        const float* a = &Colors[i * static_cast<std::size_t>(ColorComponents)];
        const float* b = &Colors[j * static_cast<std::size_t>(ColorComponents)];
        const bool same = ColorComponents == 3 ? math::c3feq({a[0], a[1], a[2]}, {b[0], b[1], b[2]})
                                               : math::c4feq({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]});
        if (!same) return false;
    }
    if (secondaryUsable(vertices)) {
        const TVec3f& a = SecondaryColors[i];
        const TVec3f& b = SecondaryColors[j];
        if (!math::c3feq({a.x, a.y, a.z}, {b.x, b.y, b.z})) return false;
    }
    if (fogUsable(vertices) && std::fabs(FogCoords[i] - FogCoords[j]) > kFogTolerance) return false;
    return sameInSets(TexCoords, texUnits(), i, j, vertices, true) &&
           sameInSets(Attribs, attribArrays(), i, j, vertices, false);
}

// `keep` must have one mark for each vertex from before the removal, since an array that does not
// match its size is left as it is.
void VertexArrays::keepVertices(const std::vector<bool>& keep) {
    keepVertexEntries(Normals, keep, 1);
    // With 3 components and marks for vertices 0 and 2 of three, 9 floats shrink to 6. The test
    // for a positive count keeps a negative one from being cast to a huge size.
    if (ColorComponents > 0) keepVertexEntries(Colors, keep, static_cast<std::size_t>(ColorComponents));
    keepVertexEntries(SecondaryColors, keep, 1);
    keepVertexEntries(FogCoords, keep, 1);
    // All 32 sets are compacted, not just those in use, so a set beyond the count still fits if
    // the count is raised later.
    for (std::array<VertexSet, kMaxVertexSets>* sets : {&TexCoords, &Attribs})
        for (VertexSet& set : *sets)
            if (set.Components > 0) keepVertexEntries(set.Values, keep, static_cast<std::size_t>(set.Components));
}

// ---- stream sections ------------------------------------------------------------------------

void writeNormals(core::ByteWriter& out, const VertexArrays& arrays) {
    // No length follows the flag; readNormals takes the vertex count for it. With no normals the
    // second call writes nothing.
    writeFlag(out, !arrays.Normals.empty());
    writeVectors(out, arrays.Normals);
}

// The order of these sections is fixed by readColorsToAttribs. The component count of the colours
// is written only when there are colours.
void writeColorsToAttribs(core::ByteWriter& out, const VertexArrays& arrays) {
    writeFlag(out, !arrays.Colors.empty());
    if (!arrays.Colors.empty()) {
        out.write(arrays.ColorComponents);
        for (const float value : arrays.Colors)
            out.write(value);
    }
    writeFlag(out, !arrays.SecondaryColors.empty());
    writeVectors(out, arrays.SecondaryColors);
    writeFlag(out, !arrays.FogCoords.empty());
    for (const float value : arrays.FogCoords)
        out.write(value);
    // The clamped counts are written, so the number of sets stays within the limit readSets
    // accepts.
    writeSets(out, arrays.TexCoords, arrays.texUnits());
    writeSets(out, arrays.Attribs, arrays.attribArrays());
}

std::vector<TVec3f> readNormals(core::ByteReader& in, std::uint32_t vertices) {
    if (!readFlag(in, "normals flag")) return {};
    return readVectors(in, vertices, "normals");
}

// Fills `arrays` section by section, so an exception leaves it half read; readBody passes a fresh
// object that is then dropped. A section whose flag is 0 leaves its array unchanged, which is
// another reason to start from an empty one.
void readColorsToAttribs(core::ByteReader& in, std::uint32_t vertices, VertexArrays& arrays) {
    if (readFlag(in, "colours flag")) {
        const auto components = in.read<std::int32_t>("colour components");
        // Checked before it is stored, because it sizes the read below and is later handed to
        // glColorPointer.
        if (components != 3 && components != 4)
            in.fail("colour components", std::to_string(components) + " instead of 3 or 4");
        arrays.ColorComponents = components;
        arrays.Colors = readFloats(in, std::uint64_t{vertices} * static_cast<std::uint32_t>(components), "colours");
    }
    if (readFlag(in, "secondary colours flag")) arrays.SecondaryColors = readVectors(in, vertices, "secondary colours");
    if (readFlag(in, "fog coordinates flag")) arrays.FogCoords = readFloats(in, vertices, "fog coordinates");
    arrays.TexUnits = readSets(in, vertices, arrays.TexCoords, "texture sets");
    arrays.AttribArrays = readSets(in, vertices, arrays.Attribs, "attribute sets");
}

}  // namespace kx::mesh
