// TPolyLists: polygons with full vertex records (colour, normal, texture coordinate, position),
// authored vertex by vertex. The procedural bodies build their geometry in one and hand it to
// TBaseBody::GenerateFromPolyLists; scripts use it to author geometry and to read a body back
// (CreatePolyLists).
#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "math/types.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

struct PolyVertex {
    math::TColor4f Color{1, 1, 1, 1};
    math::TVec3f Normal{0, 1, 0};
    math::TTexCoord4f TexCoord{0, 0, 0, 1};
    math::TVec3f Position{0, 0, 0};
};

struct Polygon {
    std::int32_t Mode = 0;
    std::vector<PolyVertex> Vertices;

    std::int32_t vertexCount() const { return static_cast<std::int32_t>(Vertices.size()); }
};

class TPolyLists : public core::TObject {
  public:
    std::int32_t CurrentPoly = 0;    // polygons started by NextPoly
    std::int32_t CurrentVertex = 0;  // vertices added to the current polygon
    std::vector<Polygon> Polys;

    std::int32_t polyCount() const { return static_cast<std::int32_t>(Polys.size()); }

    // Growing adds empty polygons; shrinking only lowers the count.
    void RenumPolys(std::int32_t n);
    // New vertices get the defaults; nothing for a polygon that does not exist.
    void RenumVertices(std::int32_t poly, std::int32_t n);
    // Starts polygon CurrentPoly (created when needed) with that mode and n vertices; returns its
    // index.
    std::int32_t NextPoly(std::int32_t mode, std::int32_t n);
    // The current polygon, or null before the first NextPoly.
    Polygon* currentPolygon();

    // The position of the next vertex of the current polygon, which grows when it is full.
    void NextVertex(float x, float y, float z);
    void NextVertexv(const math::TVec3f& p) { NextVertex(p.x, p.y, p.z); }
    // Attributes of the last vertex added; nothing before the first vertex.
    void VertexNormal(float x, float y, float z);
    void VertexNormalv(const math::TVec3f& n) { VertexNormal(n.x, n.y, n.z); }
    void VertexColor(float r, float g, float b, float a);
    void VertexColorv(const math::TColor4f& c) { VertexColor(c.r, c.g, c.b, c.a); }
    void VertexTexCoord(float s, float t, float r, float q);
    void VertexTexCoordv(const math::TTexCoord4f& t) { VertexTexCoord(t.s, t.t, t.r, t.q); }

    // Appends a finished polygon after the current one; the next NextPoly starts behind it.
    void addPolygon(std::int32_t mode, std::vector<PolyVertex> vertices);

    // Reverses the winding of a polygon of modes 4 to 9, moving whole vertex records.
    void PolyInvertOrientation(std::int32_t poly);

  private:
    PolyVertex* lastVertex();
};

// Appends a quad strip between two rows of a grid: for each column j = 0 .. columns the vertex
// vertexAt(j, row), then vertexAt(j, row + 1).
template <typename VertexAt>
void addGridStrip(TPolyLists& lists, std::int32_t columns, std::int32_t row, VertexAt&& vertexAt) {
    std::vector<PolyVertex> strip;
    for (std::int32_t j = 0; j <= columns; ++j) {
        strip.push_back(vertexAt(j, row));
        strip.push_back(vertexAt(j, row + 1));
    }
    lists.addPolygon(kQuadStrip, std::move(strip));
}

}  // namespace kx::scene
