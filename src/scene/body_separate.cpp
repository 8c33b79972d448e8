// TBody::Separate: splits a body at the middle of its box along one axis. The primitives below
// the plane stay in the body, those above go to a new child body; a primitive on both sides is
// divided by triangles, quads or runs of quads where its mode allows, and otherwise goes above.
#include <memory>

#include "scene/body.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

// Polygon lists for one side, with the shader list of the primitive each polygon came from.
struct Side {
    TPolyLists lists;
    std::vector<std::vector<core::ObjectRef>> shaders;
};

void addPolygon(const TBody& body, Side& side, std::int32_t prim, std::int32_t mode,
                const std::vector<std::int32_t>& vertices) {
    if (vertices.empty()) return;
    side.lists.NextPoly(mode, 0);
    for (const std::int32_t v : vertices)
        body.PrimitivePLNextVertex(prim, v, &side.lists);
    side.shaders.push_back(body.Primitives[static_cast<std::size_t>(prim)].shaders);
}

std::vector<std::int32_t> range(std::int32_t first, std::int32_t count) {
    std::vector<std::int32_t> v;
    for (std::int32_t k = 0; k < count; ++k)
        v.push_back(first + k);
    return v;
}

// Triangles or quads one by one: a group with any vertex below goes below.
void divideGroups(const TBody& body, std::int32_t prim, std::int32_t groupSize,
                  const std::vector<bool>& below, Side& lower, Side& upper) {
    const Primitive& p = body.Primitives[static_cast<std::size_t>(prim)];
    std::vector<std::int32_t> low, high;
    for (std::int32_t k = 0; k + groupSize <= p.VertexCount; k += groupSize) {
        bool anyBelow = false;
        for (std::int32_t j = k; j < k + groupSize; ++j)
            anyBelow = anyBelow || below[static_cast<std::size_t>(j)];
        for (std::int32_t j = k; j < k + groupSize; ++j)
            (anyBelow ? low : high).push_back(j);
    }
    addPolygon(body, lower, prim, p.Mode, low);
    addPolygon(body, upper, prim, p.Mode, high);
}

// A quad strip in runs of quads on one side, each run a strip of its own.
void divideStrip(const TBody& body, std::int32_t prim, const std::vector<bool>& below, Side& lower,
                 Side& upper) {
    const Primitive& p = body.Primitives[static_cast<std::size_t>(prim)];
    const std::int32_t quads = (p.VertexCount - 2) / 2;
    auto quadBelow = [&](std::int32_t q) {
        for (std::int32_t j = 2 * q; j < 2 * q + 4; ++j)
            if (below[static_cast<std::size_t>(j)]) return true;
        return false;
    };
    for (std::int32_t start = 0; start < quads;) {
        const bool side = quadBelow(start);
        std::int32_t end = start;
        while (end + 1 < quads && quadBelow(end + 1) == side)
            ++end;
        addPolygon(body, side ? lower : upper, prim, kQuadStrip, range(2 * start, 2 * (end - start) + 4));
        start = end + 1;
    }
}

void applyShaders(TBody& body, const Side& side) {
    for (std::size_t i = 0; i < side.shaders.size() && i < body.Primitives.size(); ++i)
        body.Primitives[i].shaders = side.shaders[i];
}

void generateFrom(TBody& body, Side& side) {
    body.GenerateFromPolyLists(&side.lists, false);
    applyShaders(body, side);
}

}  // namespace

TBody* TBody::Separate(std::int32_t axis, std::int32_t minimumVertices) {
    std::int64_t vertices = 0;
    for (const Primitive& p : Primitives)
        vertices += p.VertexCount;
    if (vertices < minimumVertices || axis < 0 || axis > 2) return nullptr;
    const float middle = ((&Min.x)[axis] + (&Max.x)[axis]) / 2;

    Side lower, upper;
    for (std::int32_t prim = 0; prim < primitiveCount(); ++prim) {
        const Primitive& p = Primitives[static_cast<std::size_t>(prim)];
        std::vector<bool> below;
        std::int32_t belowCount = 0;
        for (const TVec3f& v : primitivePositions(p)) {
            below.push_back((&v.x)[axis] < middle);
            belowCount += below.back() ? 1 : 0;
        }
        if (belowCount == p.VertexCount || belowCount == 0) {
            addPolygon(*this, belowCount > 0 ? lower : upper, prim, p.Mode, range(0, p.VertexCount));
        } else if (p.Mode == kTriangles || p.Mode == kQuads) {
            divideGroups(*this, prim, p.Mode == kTriangles ? 3 : 4, below, lower, upper);
        } else if (p.Mode == kQuadStrip && p.VertexCount >= 4) {
            divideStrip(*this, prim, below, lower, upper);
        } else {
            addPolygon(*this, upper, prim, p.Mode, range(0, p.VertexCount));
        }
    }

    Identity = kBodyIdentity;  // the body no longer regenerates from parameters
    if (lower.lists.polyCount() == 0) {
        generateFrom(*this, upper);
        return nullptr;
    }
    generateFrom(*this, lower);
    if (upper.lists.polyCount() == 0) return nullptr;

    auto part = std::make_unique<TBody>();
    part->NormsEnabled = NormsEnabled;
    part->ColorsEnabled = ColorsEnabled;
    part->TexCoordsEnabled = TexCoordsEnabled;
    part->ColorComponents = ColorComponents;
    generateFrom(*part, upper);
    if (GetMesh() != nullptr) part->BuildMesh();
    TBody* child = part.release();
    AddChild(child);
    child->SetMinMax();
    child->Compile();
    child->SetName(GetName() + static_cast<char>('X' + axis));
    return child;
}

}  // namespace kx::scene
