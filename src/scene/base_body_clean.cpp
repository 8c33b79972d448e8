// Cleaning of TBaseBody pools: dropping unreferenced entries, one entry per position for every
// component, and the collapse of the shortest edge (one step of mesh simplification).
#include <limits>

#include "math/vector.h"
#include "scene/base_body.h"

namespace kx::scene {

// Marks each entry that some index list refers to, then numbers the marked ones in their old
// order, so survivors keep their relative order. With 4 entries of which 0 and 2 are used, the new
// numbers are 0, -1, 1, -1, and an index of 2 becomes 1.
void TBaseBody::removeUnused(Channel c) {
    ComponentPool& p = pool(c);
    std::vector<bool> used(static_cast<std::size_t>(p.size()), false);
    for (const Primitive& prim : Primitives)
        for (const std::int32_t index : prim.list(c))
            if (p.contains(index)) used[static_cast<std::size_t>(index)] = true;
    std::vector<std::int32_t> renumbered(used.size(), -1);
    std::int32_t next = 0;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (used[i]) renumbered[i] = next++;
    // All entries are in use, so the numbering would not change. Indices that point nowhere are
    // left as they are on this path, while the path below rewrites them to -1.
    if (next == p.size()) return;
    // The pool shrinks by the same flags that gave the new numbers. From here until the loop below
    // ends, the index lists still hold old numbers and must not be used for lookups.
    p.keepEntries(used);
    // An index that pointed nowhere keeps pointing nowhere.
    for (Primitive& prim : Primitives)
        for (std::int32_t& index : prim.list(c))
            index = index >= 0 && static_cast<std::size_t>(index) < renumbered.size()
                        ? renumbered[static_cast<std::size_t>(index)]
                        : -1;
}

void TBaseBody::RemoveUnusedTexCoords(std::int32_t set) {
    if (validSet(set)) removeUnused(texCoordChannel(set));
}

void TBaseBody::RemoveUnusedAttribs(std::int32_t set) {
    if (validSet(set)) removeUnused(attribChannel(set));
}

void TBaseBody::RemoveUnusedVertComponents() {
    for (Channel c = 0; c < kChannelCount; ++c)
        if (!pool(c).empty()) removeUnused(c);
    // The rebuild waits until all channels are renumbered, and is skipped for a body that has no
    // mesh yet.
    if (GetMesh() != nullptr) BuildMesh();
}

// Afterwards each enabled channel has one entry per position and uses the position index list as
// its own, so a single index selects all components of a vertex. Vertices that shared a position
// but had different normals or colours end up with the same ones.
void TBaseBody::CollapseVertComponents() {
    const std::int32_t positions = GetVertNum();
    for (Channel c = kNormalChannel; c < kChannelCount; ++c) {
        if (!channelEnabled(c)) continue;
        ComponentPool& p = pool(c);
        // Positions that no vertex refers to keep this default. It has to be as long as one pool
        // entry, or the offsets below would not line up.
        const std::span<const float> fallback = channelDefault(c);
        std::vector<float> values;
        for (std::int32_t v = 0; v < positions; ++v)
            values.insert(values.end(), fallback.begin(), fallback.end());
        const auto width = static_cast<std::size_t>(p.width());
        // The last vertex (in primitive and vertex order) using a position gives its value.
        for (const Primitive& prim : Primitives) {
            for (std::int32_t j = 0; j < prim.VertexCount; ++j) {
                const std::int32_t v = indexOf(prim, kPositionChannel, j);
                const std::int32_t i = indexOf(prim, c, j);
                // A vertex whose position or component index points nowhere supplies no value, so
                // the default or an earlier vertex's value stands.
                if (!verts().contains(v) || !p.contains(i)) continue;
                const std::span<const float> e = p.entry(i);
                std::copy(e.begin(), e.end(), values.begin() + static_cast<std::ptrdiff_t>(width * v));
            }
        }
        // The new values were gathered aside because the loop above still read entries from the
        // old pool.
        p.edit() = std::move(values);
        for (Primitive& prim : Primitives)
            prim.list(c) = prim.VertIdx();
    }
}

// Moves the lower-numbered end of the shortest edge to the midpoint, deletes the other end and
// renumbers the position lists. Positions are the one pool that changes; the other channels merely
// lose the index triples of dropped triangles.
void TBaseBody::RemoveVertex() {
    // The shortest edge between two different positions, every primitive read as triangles.
    float shortest = std::numeric_limits<float>::infinity();
    std::int32_t a = -1, b = -1;
    for (const Primitive& p : Primitives) {
        const std::vector<std::int32_t>& I = p.VertIdx();
        for (std::size_t k = 0; k + 2 < I.size(); k += 3) {
            const std::pair<std::size_t, std::size_t> edges[3] = {{k, k + 1}, {k, k + 2}, {k + 1, k + 2}};
            for (const auto& [e0, e1] : edges) {
                const std::int32_t i = I[e0], j = I[e1];
                // A repeated index is no edge, and its length of zero would otherwise beat every
                // real one.
                if (i == j || !verts().contains(i) || !verts().contains(j)) continue;
                const float d = math::VectorDist(verts().get<TVec3f>(i), verts().get<TVec3f>(j));
                // The strict comparison lets the first of several equally short edges win.
                if (d < shortest) {
                    shortest = d;
                    // Keeping the lower index means that erasing the higher one does not shift the
                    // survivor.
                    a = std::min(i, j);
                    b = std::max(i, j);
                }
            }
        }
    }
    // No usable edge was found, so the body stays unchanged.
    if (a < 0) return;
    std::vector<float>& values = verts().edit();
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t ka = 3 * static_cast<std::size_t>(a) + k, kb = 3 * static_cast<std::size_t>(b) + k;
        values[ka] = (values[ka] + values[kb]) / 2;
    }
    values.erase(values.begin() + 3 * static_cast<std::ptrdiff_t>(b),
                 values.begin() + 3 * static_cast<std::ptrdiff_t>(b) + 3);
    for (Primitive& p : Primitives) {
        // With a = 1 and b = 4, index 4 becomes 1, 5 becomes 4 and 3 stays 3. A triangle 1, 4, 6
        // turns into 1, 1, 5 and is dropped next.
        for (std::int32_t& i : p.VertIdx())
            i = i == b ? a : (i > b ? i - 1 : i);
        dropDegenerateTriangles(p);
    }
}

void TBaseBody::dropDegenerateTriangles(Primitive& p) {
    // Taken as a copy, because the position list is itself compacted in the loop while its old
    // indices are still being compared.
    const std::vector<std::int32_t> I = p.VertIdx();
    std::int32_t kept = 0;
    for (std::size_t k = 0; k + 2 < I.size(); k += 3) {
        if (I[k] == I[k + 1] || I[k + 1] == I[k + 2] || I[k] == I[k + 2]) continue;
        for (std::vector<std::int32_t>& list : p.lists) {
            // A list of another length, such as that of an absent channel, does not run parallel
            // to the positions and is left alone.
            if (list.size() != I.size()) continue;
            for (std::size_t c = 0; c < 3; ++c)
                list[3 * static_cast<std::size_t>(kept) + c] = list[k + c];
        }
        ++kept;
    }
    // With 8 indices and one of the two triangles dropped, kept is 1 and two indices trail, so 5
    // remain: the kept triangle, then old elements 6 and 7 moved to 3 and 4.
    const std::size_t keep = 3 * static_cast<std::size_t>(kept) + I.size() % 3;
    for (std::vector<std::int32_t>& list : p.lists) {
        if (list.size() != I.size()) continue;
        // A trailing partial triangle stays behind the kept ones.
        for (std::size_t r = 0; r < I.size() % 3; ++r)
            list[3 * static_cast<std::size_t>(kept) + r] = list[I.size() - I.size() % 3 + r];
        list.resize(keep);
    }
    p.VertexCount = static_cast<std::int32_t>(keep);
}

}  // namespace kx::scene
