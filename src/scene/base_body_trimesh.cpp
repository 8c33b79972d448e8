// Conversions of TBaseBody to and from triangle meshes. A body keeps one deduplicated pool per
// component and, per primitive, one index into each pool per vertex; a triangle mesh keeps one
// entry per vertex in every array and triangle lists that are ranges of one triangle array.
//
// Towards the mesh every primitive is read as triangles (in the order of BuildMesh, without the
// degenerate ones) and its corners are welded: a corner reuses the first earlier vertex whose
// position and every carried component compare equal by the tolerant comparisons, otherwise it
// becomes a new vertex (position_cells.h finds that vertex without a scan). A component is carried
// when the body sends it and has values for it; corners without an index take its default.
//
// From the mesh every triangle list becomes a triangle primitive, and each vertex's components
// enter the pools through the pools' index operation (once per vertex: entering a value again
// gives the same index).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "math/compare.h"
#include "mesh/mesh.h"
#include "mesh/progress_hook.h"
#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "scene/base_body.h"
#include "scene/position_cells.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

using math::TTriIndices;

// A component carried between a body and a mesh: the body channel and its width in the mesh.
struct MeshChannel {
    Channel channel;
    std::int32_t width;
};

std::int32_t setWidth(std::int32_t components) {
    return std::clamp(components, 1, 4);
}

bool isTexCoordChannel(Channel c) {
    return c >= kFirstTexCoordChannel && c < kFirstAttribChannel;
}

bool isAttribChannel(Channel c) {
    return c >= kFirstAttribChannel;
}

std::size_t setOf(Channel c) {
    return static_cast<std::size_t>(isAttribChannel(c) ? c - kFirstAttribChannel : c - kFirstTexCoordChannel);
}

std::int32_t meshWidth(const TBaseBody& body, Channel c) {
    switch (c) {
        case kNormalChannel:
        case kSecondaryColorChannel:
            return 3;
        case kColorChannel:
            return body.ColorComponents == 4 ? 4 : 3;
        case kFogCoordChannel:
            return 1;
        default:
            return setWidth(isAttribChannel(c) ? body.AttribComponents[setOf(c)]
                                               : body.TexCoordComponents[setOf(c)]);
    }
}

std::vector<MeshChannel> carriedChannels(const TBaseBody& body) {
    std::vector<MeshChannel> carried;
    for (Channel c = kNormalChannel; c < kChannelCount; ++c)
        if (body.channelEnabled(c) && !body.pool(c).empty()) carried.push_back({c, meshWidth(body, c)});
    return carried;
}

template <typename T>
T record(const float* values) {
    T r;
    std::memcpy(&r, values, sizeof(T));
    return r;
}

// The comparison of one component by its kind and width.
bool sameComponent(const MeshChannel& m, const float* a, const float* b) {
    using namespace math;
    switch (m.channel) {
        case kNormalChannel:
            return veq(record<TVec3f>(a), record<TVec3f>(b));
        case kColorChannel:
            return m.width == 4 ? c4feq(record<TColor4f>(a), record<TColor4f>(b))
                                : c3feq(record<TColor3f>(a), record<TColor3f>(b));
        case kSecondaryColorChannel:
            return c3feq(record<TColor3f>(a), record<TColor3f>(b));
        case kFogCoordChannel:
            return feq(a[0], b[0]);
        default:
            break;
    }
    const bool texture = isTexCoordChannel(m.channel);
    switch (m.width) {
        case 1:
            return feq(a[0], b[0]);
        case 2:
            return texture ? t2feq(record<TTexCoord2f>(a), record<TTexCoord2f>(b))
                           : v2feq(record<TVec2f>(a), record<TVec2f>(b));
        case 3:
            return texture ? t3feq(record<TTexCoord3f>(a), record<TTexCoord3f>(b))
                           : v3feq(record<TVec3f>(a), record<TVec3f>(b));
        default:
            return texture ? t4feq(record<TTexCoord4f>(a), record<TTexCoord4f>(b))
                           : v4feq(record<TVec4f>(a), record<TVec4f>(b));
    }
}

// The vertices a body's triangle corners weld into, with the values of every carried component.
class CornerWelder {
  public:
    explicit CornerWelder(const TBaseBody& body)
        : body_(body), channels_(carriedChannels(body)), values_(channels_.size()) {}

    // The vertex of vertex j of primitive p, appended when no earlier vertex matches it.
    std::int32_t vertexOf(const Primitive& p, std::int32_t j) {
        TVec3f position;
        body_.GetVert(body_.indexOf(p, kPositionChannel, j), position);
        std::array<const float*, kChannelCount> corner;
        for (std::size_t k = 0; k < channels_.size(); ++k)
            corner[k] = componentOf(p, channels_[k].channel, j);
        const std::int32_t found = cells_.find(position, [&](std::int32_t v) {
            for (std::size_t k = 0; k < channels_.size(); ++k) {
                const auto at = static_cast<std::size_t>(v) * static_cast<std::size_t>(channels_[k].width);
                if (!sameComponent(channels_[k], values_[k].data() + at, corner[k])) return false;
            }
            return true;
        });
        if (found >= 0) return found;
        cells_.add(position);
        for (std::size_t k = 0; k < channels_.size(); ++k)
            values_[k].insert(values_[k].end(), corner[k], corner[k] + channels_[k].width);
        return cells_.size() - 1;
    }

    // Room for `corners` vertices in the search, the most there can be.
    void reserve(std::size_t corners) { cells_.reserve(corners); }
    const std::vector<MeshChannel>& channels() const { return channels_; }
    std::span<const TVec3f> positions() const { return cells_.positions(); }
    // The values of carried channel k, width floats per vertex (moved out once).
    std::vector<float> takeValues(std::size_t k) { return std::move(values_[k]); }

  private:
    const float* componentOf(const Primitive& p, Channel c, std::int32_t j) const {
        const std::int32_t index = body_.indexOf(p, c, j);
        return body_.pool(c).contains(index) ? body_.pool(c).entry(index).data() : channelDefault(c).data();
    }

    const TBaseBody& body_;
    std::vector<MeshChannel> channels_;
    std::vector<std::vector<float>> values_;
    PositionCells cells_;
};

std::vector<TVec3f> asVectors(const std::vector<float>& values) {
    std::vector<TVec3f> vectors(values.size() / 3);
    if (!vectors.empty()) std::memcpy(vectors.data(), values.data(), vectors.size() * sizeof(TVec3f));
    return vectors;
}

// The per-vertex arrays of the mesh: the body's layout, filled with the welded values.
mesh::VertexArrays meshArrays(const TBaseBody& body, CornerWelder& welder) {
    mesh::VertexArrays arrays;
    arrays.ColorComponents = body.ColorComponents == 4 ? 4 : 3;
    arrays.TexUnits = body.TexCoordsEnabled ? std::clamp(body.TexUnits, 0, kMaxSets) : 0;
    for (std::size_t set = 0; set < static_cast<std::size_t>(arrays.TexUnits); ++set) {
        arrays.TexCoords[set].Id = body.TexUnitIds[set];
        arrays.TexCoords[set].Components = setWidth(body.TexCoordComponents[set]);
    }
    arrays.AttribArrays = body.AttribsEnabled ? std::clamp(body.AttribArrays, 0, kMaxSets) : 0;
    for (std::size_t set = 0; set < static_cast<std::size_t>(arrays.AttribArrays); ++set) {
        arrays.Attribs[set].Id = body.AttribIds[set];
        arrays.Attribs[set].Components = setWidth(body.AttribComponents[set]);
    }
    for (std::size_t k = 0; k < welder.channels().size(); ++k) {
        const Channel c = welder.channels()[k].channel;
        std::vector<float> values = welder.takeValues(k);
        switch (c) {
            case kNormalChannel:
                arrays.Normals = asVectors(values);
                break;
            case kColorChannel:
                arrays.Colors = std::move(values);
                break;
            case kSecondaryColorChannel:
                arrays.SecondaryColors = asVectors(values);
                break;
            case kFogCoordChannel:
                arrays.FogCoords = std::move(values);
                break;
            default:
                (isAttribChannel(c) ? arrays.Attribs : arrays.TexCoords)[setOf(c)].Values = std::move(values);
        }
    }
    return arrays;
}

std::unique_ptr<mesh::TMesh> meshGeometry(std::span<const TVec3f> positions,
                                          const std::vector<TTriIndices>& triangles) {
    auto geometry = std::make_unique<mesh::TMesh>();
    geometry->CreateVertices(static_cast<std::int32_t>(positions.size()));
    std::ranges::copy(positions, geometry->vertices().begin());
    geometry->CreateTriangles(static_cast<std::int32_t>(triangles.size()));
    std::ranges::copy(triangles, geometry->triangles().begin());
    return geometry;
}

template <typename From>
std::vector<core::ObjectRef> firstShaders(const From& shaders) {
    const std::size_t n = std::min(shaders.size(), static_cast<std::size_t>(kMaxPrimitiveShaders));
    return {shaders.begin(), shaders.begin() + static_cast<std::ptrdiff_t>(n)};
}

// One per-vertex array of a mesh, entered into a body channel.
struct MeshArray {
    Channel channel;
    const void* values;  // V x width float32
    std::int32_t width;
};

void addArray(std::vector<MeshArray>& arrays, Channel c, const void* values, std::int32_t width) {
    arrays.push_back({c, values, width});
}

// Where a body keeps the layout of its texture or attribute sets.
struct SetLayout {
    std::array<std::int32_t, kMaxSets>& ids;
    std::array<std::int32_t, kMaxSets>& components;
    std::int32_t defaultComponents;
    Channel firstChannel;
};

// The body's sets below `count` take the mesh's ids and component counts, and those with values
// are entered; whether any had values.
bool adoptSets(const std::array<mesh::VertexSet, mesh::kMaxVertexSets>& sets, std::int32_t count,
               SetLayout layout, std::size_t vertices, std::vector<MeshArray>& arrays) {
    bool any = false;
    for (std::size_t set = 0; set < static_cast<std::size_t>(count); ++set) {
        const mesh::VertexSet& s = sets[set];
        layout.ids[set] = s.Id;
        layout.components[set] =
            s.Components >= 1 && s.Components <= 4 ? s.Components : layout.defaultComponents;
        if (!s.usable(vertices)) continue;
        any = true;
        addArray(arrays, layout.firstChannel + static_cast<Channel>(set), s.Values.data(), s.Components);
    }
    return any;
}

// The body takes the mesh's layout: a component is sent when the mesh has values for it. Returns
// the arrays to enter, positions first.
std::vector<MeshArray> adoptLayout(TBaseBody& body, const mesh::TTriMesh& source) {
    const mesh::VertexArrays& a = source.arrays;
    const std::size_t v = source.vertexCount();
    std::vector<MeshArray> arrays;
    if (source.GetMesh() != nullptr)
        addArray(arrays, kPositionChannel, source.GetMesh()->vertices().data(), 3);
    body.NormsEnabled = a.normalsUsable(v);
    if (body.NormsEnabled) addArray(arrays, kNormalChannel, a.Normals.data(), 3);
    body.ColorsEnabled = a.colorsUsable(v);
    if (body.ColorsEnabled) {
        body.ColorComponents = a.ColorComponents;
        addArray(arrays, kColorChannel, a.Colors.data(), body.ColorComponents);
    }
    body.SecondaryColorsEnabled = a.secondaryUsable(v);
    if (body.SecondaryColorsEnabled) addArray(arrays, kSecondaryColorChannel, a.SecondaryColors.data(), 3);
    body.FogCoordsEnabled = a.fogUsable(v);
    if (body.FogCoordsEnabled) addArray(arrays, kFogCoordChannel, a.FogCoords.data(), 1);
    body.TexUnits = a.texUnits();
    body.TexCoordsEnabled =
        adoptSets(a.TexCoords, body.TexUnits,
                  {body.TexUnitIds, body.TexCoordComponents, 2, kFirstTexCoordChannel}, v, arrays);
    body.AttribArrays = a.attribArrays();
    body.AttribsEnabled =
        adoptSets(a.Attribs, body.AttribArrays,
                  {body.AttribIds, body.AttribComponents, 4, kFirstAttribChannel}, v, arrays);
    return arrays;
}

}  // namespace

// ---- to a mesh ----------------------------------------------------------------------------------

void TBaseBody::CopyToTriMesh(mesh::TTriMesh* target, bool moveChildren, bool addToParent) {
    if (target == nullptr) return;
    ObjCopy(this, target, moveChildren, addToParent);
    std::size_t triangleTotal = 0;
    for (const Primitive& p : Primitives)
        triangleTotal += static_cast<std::size_t>(triangleCount(p.Mode, p.VertexCount));
    CornerWelder welder(*this);
    welder.reserve(3 * triangleTotal);
    std::vector<TTriIndices> triangles;
    triangles.reserve(triangleTotal);
    std::vector<mesh::TTriList> lists;
    for (std::int32_t prim = 0; prim < primitiveCount(); ++prim) {
        mesh::reportProgress(0, primitiveCount(), prim, "converting to trimesh...");
        const Primitive& p = Primitives[static_cast<std::size_t>(prim)];
        const auto first = static_cast<std::int32_t>(triangles.size());
        forEachTriangle(p.Mode, p.VertexCount, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            const std::int32_t ia = indexOf(p, kPositionChannel, a), ib = indexOf(p, kPositionChannel, b),
                               ic = indexOf(p, kPositionChannel, c);
            if (ia == ib || ib == ic || ia == ic) return;
            TTriIndices t;
            t[0] = welder.vertexOf(p, a);
            t[1] = welder.vertexOf(p, b);
            t[2] = welder.vertexOf(p, c);
            triangles.push_back(t);
        });
        lists.push_back({firstShaders(p.shaders), first, static_cast<std::int32_t>(triangles.size()) - 1});
    }
    mesh::reportProgress(0, 0, 0, "");
    target->SetMesh(meshGeometry(welder.positions(), triangles));
    target->arrays = meshArrays(*this, welder);
    target->TriLists = std::move(lists);
    if (target->ShadowMode != 0) target->GetMesh()->CreateShadowInfo();
}

void TBaseBody::CopyToSkinMesh(mesh::TSkinMesh* target, bool moveChildren, bool addToParent) {
    if (target == nullptr) return;
    CopyToTriMesh(target, moveChildren, addToParent);
    const std::span<const TVec3f> positions = target->GetMesh()->vertices();
    const std::vector<TVec3f>& normals = target->arrays.Normals;
    target->SkinVerts.clear();
    for (std::size_t v = 0; v < positions.size(); ++v)
        target->SkinVerts.add(positions[v], normals.empty() ? TVec3f{0, 1, 0} : normals[v], -1);
}

// ---- from a mesh --------------------------------------------------------------------------------

void TBaseBody::GenerateFromTriMesh(mesh::TTriMesh* source, bool free) {
    if (source == nullptr) return;
    ObjCopy(source, this, true, true);
    if (ShadowMode != 0 && GetMesh() != nullptr) GetMesh()->CreateShadowInfo();
    ClearPrimitives();
    const std::vector<MeshArray> arrays = adoptLayout(*this, *source);
    const mesh::TMesh* geometry = source->GetMesh();
    const std::int32_t triangles = geometry != nullptr ? geometry->GetTriNum() : 0;
    // Per vertex and array the pool index, entered at the vertex's first corner.
    std::vector<std::int32_t> entered(source->vertexCount() * arrays.size(), -1);
    auto indexOfVertex = [&](std::int32_t v, std::size_t k) {
        std::int32_t& index = entered[static_cast<std::size_t>(v) * arrays.size() + k];
        if (index >= 0) return index;
        const MeshArray& a = arrays[k];
        float value[4] = {0, 0, 0, 0};
        const std::span<const float> fallback = channelDefault(a.channel);
        std::copy(fallback.begin(), fallback.end(), value);
        const std::size_t bytes = static_cast<std::size_t>(a.width) * sizeof(float);
        std::memcpy(value, static_cast<const std::byte*>(a.values) + static_cast<std::size_t>(v) * bytes,
                    bytes);
        return index = pool(a.channel).enter(value);
    };
    for (const mesh::TTriList& list : source->TriLists) {
        Primitive p;
        p.Mode = kTriangles;
        p.shaders = firstShaders(list.Shaders);
        for (std::int32_t t = std::max(list.First, 0); t <= std::min(list.Last, triangles - 1); ++t) {
            if (!geometry->validTriangle(t)) continue;
            for (std::size_t corner = 0; corner < 3; ++corner)
                for (std::size_t k = 0; k < arrays.size(); ++k)
                    p.list(arrays[k].channel).push_back(indexOfVertex(geometry->triangles()[t][corner], k));
            p.VertexCount += 3;
        }
        Primitives.push_back(std::move(p));
    }
    Compile();
    // A mesh that holds this body in its subtree would take the body with it.
    if (free && !source->IsChild(this)) delete source;
}

}  // namespace kx::scene
