// Conversions of TBaseBody: to and from polygon lists, and copies into another body.
#include <memory>

#include "scene/base_body.h"

namespace kx::scene {

// Writes one polygon per primitive, in order and with the same mode, resolving the indices into
// plain values. The caller owns the returned object and must delete it.
TPolyLists* TBaseBody::CreatePolyLists() const {
    auto lists = std::make_unique<TPolyLists>();
    for (std::int32_t prim = 0; prim < primitiveCount(); ++prim) {
        lists->NextPoly(GetPrimitiveMode(prim), 0);
        for (std::int32_t j = 0; j < GetPrimitiveVerts(prim); ++j)
            PrimitivePLNextVertex(prim, j, lists.get());
    }
    // Until this point the smart pointer frees the lists if an exception interrupts the loop.
    return lists.release();
}

void TBaseBody::PrimitivePLNextVertex(std::int32_t prim, std::int32_t vertex, TPolyLists* lists) const {
    if (lists == nullptr) return;
    // The polygon vertex takes texture set 0 alone; further sets, secondary colours, fog
    // coordinates and attributes are not carried over.
    PolyVertex v;
    GetPrimitiveVert(prim, vertex, v.Position);
    GetPrimitiveNorm(prim, vertex, v.Normal);
    GetPrimitiveColor(prim, vertex, v.Color);
    GetPrimitiveTexCoord(prim, 0, v.TexCoord, vertex);
    lists->NextVertexv(v.Position);
    lists->VertexNormalv(v.Normal);
    lists->VertexColorv(v.Color);
    lists->VertexTexCoordv(v.TexCoord);
}

// Replaces the current primitives with one per polygon. A null list leaves the body untouched, and
// the enable flags decide which components are read.
void TBaseBody::GenerateFromPolyLists(TPolyLists* lists, bool free) {
    if (lists == nullptr) return;
    ClearPrimitives();
    TexUnits = 1;
    for (const Polygon& polygon : lists->Polys) {
        Primitive p;
        p.Mode = polygon.Mode;
        p.VertexCount = polygon.vertexCount();
        for (const PolyVertex& v : polygon.Vertices) {
            // Each vertex adds one index to each enabled channel, which keeps the lists parallel;
            // a disabled channel gets none.
            p.VertIdx().push_back(VertIndex(v.Position));
            if (NormsEnabled) p.list(kNormalChannel).push_back(NormIndex(v.Normal));
            if (ColorsEnabled) p.list(kColorChannel).push_back(ColorIndex(v.Color));
            if (TexCoordsEnabled) p.list(texCoordChannel(0)).push_back(TexCoordIndex(0, v.TexCoord));
        }
        Primitives.push_back(std::move(p));
    }
    Compile();
    // With free set, the lists must have come from new, and the caller must not use them
    // afterwards.
    if (free) delete lists;
}

// Pools and primitives are replaced together, since the indices of one body mean nothing against
// the pools of another. The flags and counts go with them because they decide which channels are
// in use.
void TBaseBody::copyGeometryFrom(const TBaseBody& other) {
    NormsEnabled = other.NormsEnabled;
    ColorsEnabled = other.ColorsEnabled;
    SecondaryColorsEnabled = other.SecondaryColorsEnabled;
    FogCoordsEnabled = other.FogCoordsEnabled;
    TexCoordsEnabled = other.TexCoordsEnabled;
    AttribsEnabled = other.AttribsEnabled;
    ColorComponents = other.ColorComponents;
    TexUnits = other.TexUnits;
    TexUnitIds = other.TexUnitIds;
    TexCoordComponents = other.TexCoordComponents;
    AttribArrays = other.AttribArrays;
    AttribIds = other.AttribIds;
    AttribComponents = other.AttribComponents;
    pools = other.pools;
    Primitives = other.Primitives;
}

void TBaseBody::CopyToBaseBody(TBaseBody* body, bool moveChildren, bool addToParent) {
    // Copying onto itself, or into no body, does nothing.
    if (body == nullptr || body == this) return;
    ObjCopy(this, body, moveChildren, addToParent);
    body->copyGeometryFrom(*this);
}

}  // namespace kx::scene
