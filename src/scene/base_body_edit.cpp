// Structural edits of TBaseBody primitives: winding, order, deletion, copies into another body,
// component swaps and linear transforms, conversion to triangle lists and the repair of index
// lists that point nowhere.
#include <optional>
#include <unordered_map>

#include "scene/base_body.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

// A component code of the swap and transform operations: one float of one channel's entries.
struct ComponentCode {
    Channel channel;
    std::int32_t element;
};

// 0-2 position, 3-5 normal, 6-9 colour, 10-13 set 0, 14-16 secondary colour, 17 fog, 18-21 and
// 22-25 attribute sets 0 and 1; other codes name nothing.
std::optional<ComponentCode> componentOfCode(std::int32_t code) {
    struct Range {
        std::int32_t first, count;
        Channel channel;
    };
    static constexpr Range kRanges[] = {
        {0, 3, kPositionChannel},    {3, 3, kNormalChannel},          {6, 4, kColorChannel},
        {10, 4, texCoordChannel(0)}, {14, 3, kSecondaryColorChannel}, {17, 1, kFogCoordChannel},
        {18, 4, attribChannel(0)},   {22, 4, attribChannel(1)},
    };
    // Code 15 falls in the range that starts at 14 with 3 codes, giving secondary colour, element
    // 1.
    for (const Range& r : kRanges)
        if (code >= r.first && code < r.first + r.count) return ComponentCode{r.channel, code - r.first};
    return std::nullopt;
}

using Entry = std::array<float, 4>;

// Returns a copy padded with zeros to four floats. Callers change it and enter it into a pool
// while holding no view of that pool's storage. Entries must not be wider than four floats.
Entry entryOf(const ComponentPool& pool, std::int32_t index) {
    Entry e{};
    const std::span<const float> values = pool.entry(index);
    std::copy(values.begin(), values.end(), e.begin());
    return e;
}

std::int64_t pairKey(std::int32_t a, std::int32_t b) {
    // The first index fills the high 32 bits and the second the low ones, so different pairs never
    // share a key: (1, 2) gives 4294967298. The unsigned cast stops a negative second index from
    // spreading its sign over the high half.
    return (static_cast<std::int64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}

}  // namespace

void TBaseBody::PrimitiveInvertOrientation(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) { invertOrientation(p.Mode, std::span<std::int32_t>(p.VertIdx())); });
}

// Moves one primitive and shifts those in between by one place, keeping their order. With A B C D,
// moving 3 to 1 gives A D B C, and moving 0 to 2 gives B C A D.
void TBaseBody::PrimitiveReposition(std::int32_t to, std::int32_t from) {
    if (!validPrimitive(to) || !validPrimitive(from) || to == from) return;
    const auto begin = Primitives.begin();
    if (from > to)
        std::rotate(begin + to, begin + from, begin + from + 1);
    else
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
}

void TBaseBody::PrimitiveDelete(std::int32_t prim) {
    if (!validPrimitive(prim)) return;
    Primitives.erase(Primitives.begin() + prim);
    // Entries that the deleted primitive alone referred to are dropped here, which renumbers the
    // indices of the remaining primitives.
    RemoveUnusedVertComponents();
}

void TBaseBody::PrimitiveCopyInto(std::int32_t prim, TBaseBody* body) const {
    if (body == nullptr || !validPrimitive(prim)) return;
    // The indices are rewritten in a copy, so the source primitive keeps referring to this body's
    // pools.
    Primitive copy = Primitives[static_cast<std::size_t>(prim)];
    for (Channel c = 0; c < kChannelCount; ++c) {
        for (std::int32_t& index : copy.list(c)) {
            if (!pool(c).contains(index)) continue;
            // The value is looked up here and entered into the target's pool, whose index replaces
            // the old one. An index that points nowhere is copied as it stands.
            const Entry e = entryOf(pool(c), index);
            index = body->pool(c).enter(e.data());
        }
    }
    body->Primitives.push_back(std::move(copy));
}

// Exchanges two components at each vertex of the chosen primitives. The swapped values are entered
// into the pools and the vertices pointed at them, so other primitives that share the old entries
// are not affected. Unknown or equal codes change nothing.
void TBaseBody::PrimitiveSwapComponents(std::int32_t prim, std::int32_t a, std::int32_t b) {
    const std::optional<ComponentCode> ca = componentOfCode(a), cb = componentOfCode(b);
    if (!ca || !cb || a == b) return;
    // Each pair of entries is swapped once, however many vertices share it.
    std::unordered_map<std::int64_t, std::pair<std::int32_t, std::int32_t>> done;
    forRange(prim, [&](Primitive& p) {
        if (!p.has(ca->channel) || !p.has(cb->channel)) return;
        for (std::int32_t j = 0; j < p.VertexCount; ++j) {
            std::int32_t& ia = p.list(ca->channel)[static_cast<std::size_t>(j)];
            std::int32_t& ib = p.list(cb->channel)[static_cast<std::size_t>(j)];
            if (!pool(ca->channel).contains(ia) || !pool(cb->channel).contains(ib)) continue;
            // The key is made from the old indices, before they are overwritten. Both are needed:
            // normal 3 paired with colour 5 and normal 3 paired with colour 7 give different
            // results.
            const auto key = pairKey(ia, ib);
            if (const auto it = done.find(key); it != done.end()) {
                ia = it->second.first;
                ib = it->second.second;
                continue;
            }
            Entry ea = entryOf(pool(ca->channel), ia), eb = entryOf(pool(cb->channel), ib);
            // Within one channel both references name the same list element, so the swap happens
            // inside a single entry. Codes 0 and 2 turn position (1, 2, 3) into (3, 2, 1).
            if (ca->channel == cb->channel) {
                std::swap(ea[static_cast<std::size_t>(ca->element)],
                          ea[static_cast<std::size_t>(cb->element)]);
                ia = ib = pool(ca->channel).enter(ea.data());
            } else {
                std::swap(ea[static_cast<std::size_t>(ca->element)],
                          eb[static_cast<std::size_t>(cb->element)]);
                ia = pool(ca->channel).enter(ea.data());
                ib = pool(cb->channel).enter(eb.data());
            }
            done[key] = {ia, ib};
        }
    });
}

// Bit n of the mask selects component code n, and each selected value x becomes offset + factor *
// x. Mask 5 selects codes 0 and 2, so with offset 1 and factor 2 the position (1, 2, 3) becomes
// (3, 2, 7).
void TBaseBody::PrimitiveLinTransformComponents(std::int32_t prim, std::int32_t mask, float offset,
                                                float factor) {
    // The selected elements of each channel, all changed together.
    std::array<std::array<bool, 4>, kChannelCount> selected{};
    // Codes run from 0 to 25, so higher mask bits have no effect.
    for (std::int32_t code = 0; code < 26; ++code)
        if ((mask >> code) & 1)
            if (const auto c = componentOfCode(code))
                selected[static_cast<std::size_t>(c->channel)][static_cast<std::size_t>(c->element)] = true;
    for (Channel c = 0; c < kChannelCount; ++c) {
        const auto& elements = selected[static_cast<std::size_t>(c)];
        if (std::find(elements.begin(), elements.end(), true) == elements.end()) continue;
        // Each entry is transformed once, however many vertices share it.
        std::unordered_map<std::int32_t, std::int32_t> transformed;
        forRange(prim, [&](Primitive& p) {
            if (!p.has(c)) return;
            for (std::int32_t& index : p.list(c)) {
                if (!pool(c).contains(index)) continue;
                // The map goes from old index to new and is made afresh for each channel, since
                // the same number means a different entry in another pool.
                if (const auto it = transformed.find(index); it != transformed.end()) {
                    index = it->second;
                    continue;
                }
                Entry e = entryOf(pool(c), index);
                for (std::size_t k = 0; k < 4; ++k)
                    if (elements[k]) e[k] = offset + factor * e[k];
                const std::int32_t result = pool(c).enter(e.data());
                transformed[index] = result;
                index = result;
            }
        });
    }
}

// Rewrites each primitive as a plain triangle list by copying the indices of each triangle's
// corners; the pools are not touched. The new lists are built aside, because the triangles are
// still read from the old ones.
void TBaseBody::ConvertToTriangles() {
    for (Primitive& p : Primitives) {
        std::array<std::vector<std::int32_t>, kChannelCount> lists;
        const bool hasPositions = p.has(kPositionChannel);
        const std::vector<std::int32_t>& I = p.VertIdx();
        std::int32_t kept = 0;
        forEachTriangle(p.Mode, p.VertexCount, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            const std::size_t corners[3] = {static_cast<std::size_t>(a), static_cast<std::size_t>(b),
                                            static_cast<std::size_t>(c)};
            // Compares position indices rather than vertex numbers. The strip 0, 1, 1, 2 yields no
            // triangle, since both of its triangles repeat position 1.
            if (hasPositions && (I[corners[0]] == I[corners[1]] || I[corners[1]] == I[corners[2]] ||
                                 I[corners[0]] == I[corners[2]]))
                return;
            ++kept;
            for (Channel ch = 0; ch < kChannelCount; ++ch) {
                // A channel skipped here ends up with an empty list once the new lists are moved
                // in.
                if (!p.has(ch) || !carriedByConversion(ch)) continue;
                for (const std::size_t k : corners)
                    lists[static_cast<std::size_t>(ch)].push_back(p.list(ch)[k]);
            }
        });
        p.lists = std::move(lists);
        p.Mode = kTriangles;
        p.VertexCount = 3 * kept;
    }
}

// Texture sets and attribute sets beyond the current counts are left out: with TexUnits at 2, sets
// 0 and 1 are carried and set 2 is not.
bool TBaseBody::carriedByConversion(Channel c) const {
    if (c < kFirstTexCoordChannel) return true;
    if (c < kFirstAttribChannel) return c - kFirstTexCoordChannel < TexUnits;
    return c - kFirstAttribChannel < AttribArrays;
}

// Makes each vertex of each primitive hold a usable index in all enabled channels.
void TBaseBody::EnsureVertComponents() {
    for (Channel c = 0; c < kChannelCount; ++c) {
        if (!channelEnabled(c)) continue;
        // This has to come before the lists are repaired, as it makes entry 0 exist. In a pool
        // that already had entries, repaired indices get its first entry, not the channel default.
        if (pool(c).empty()) pool(c).enter(channelDefault(c).data());
        for (Primitive& p : Primitives) {
            std::vector<std::int32_t>& list = p.list(c);
            // A short or missing list is padded with 0 and a longer one is cut to the vertex
            // count.
            list.resize(static_cast<std::size_t>(p.VertexCount), 0);
            for (std::int32_t& index : list)
                if (!pool(c).contains(index)) index = 0;
        }
    }
}

}  // namespace kx::scene
