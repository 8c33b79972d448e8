/*
 * Keeps the write cursors with which geometry is authored polygon by polygon. NextPoly opens a
 * polygon, NextVertex places a position in it, and the attribute calls change the vertex placed
 * last, so a position must come before its normal, colour and texture coordinate. CurrentPoly
 * stands one past the open polygon and CurrentVertex one past the last vertex written.
 */
#include "scene/poly_lists.h"

#include <span>

#include "scene/primitive_topology.h"

namespace kx::scene {

void TPolyLists::RenumPolys(std::int32_t n) {
    Polys.resize(static_cast<std::size_t>(std::max(n, 0)));
    // Keeps the cursor inside the list: shrinking to 2 polygons with the cursor at 4 sets it to 2,
    // so polygon 1 is current and NextPoly creates index 2.
    CurrentPoly = std::min(CurrentPoly, polyCount());
}

void TPolyLists::RenumVertices(std::int32_t poly, std::int32_t n) {
    if (poly < 0 || poly >= polyCount()) return;
    Polys[static_cast<std::size_t>(poly)].Vertices.resize(static_cast<std::size_t>(std::max(n, 0)));
}

std::int32_t TPolyLists::NextPoly(std::int32_t mode, std::int32_t n) {
    if (CurrentPoly >= polyCount()) Polys.resize(static_cast<std::size_t>(CurrentPoly) + 1);
    Polygon& polygon = Polys[static_cast<std::size_t>(CurrentPoly)];
    polygon.Mode = mode;
    // A polygon that already exists is reused, and its first n vertex records keep their old
    // attributes until they are set again.
    polygon.Vertices.resize(static_cast<std::size_t>(std::max(n, 0)));
    CurrentVertex = 0;
    return CurrentPoly++;
}

Polygon* TPolyLists::currentPolygon() {
    if (CurrentPoly < 1 || CurrentPoly > polyCount()) return nullptr;
    return &Polys[static_cast<std::size_t>(CurrentPoly - 1)];
}

void TPolyLists::NextVertex(float x, float y, float z) {
    Polygon* polygon = currentPolygon();
    if (polygon == nullptr) return;
    const auto at = static_cast<std::size_t>(CurrentVertex);
    if (at >= polygon->Vertices.size()) polygon->Vertices.resize(at + 1);
    polygon->Vertices[at].Position = {x, y, z};
    ++CurrentVertex;
}

PolyVertex* TPolyLists::lastVertex() {
    Polygon* polygon = currentPolygon();
    if (polygon == nullptr || CurrentVertex < 1 || CurrentVertex > polygon->vertexCount()) return nullptr;
    return &polygon->Vertices[static_cast<std::size_t>(CurrentVertex - 1)];
}

void TPolyLists::VertexNormal(float x, float y, float z) {
    if (PolyVertex* v = lastVertex()) v->Normal = {x, y, z};
}

void TPolyLists::VertexColor(float r, float g, float b, float a) {
    if (PolyVertex* v = lastVertex()) v->Color = {r, g, b, a};
}

void TPolyLists::VertexTexCoord(float s, float t, float r, float q) {
    if (PolyVertex* v = lastVertex()) v->TexCoord = {s, t, r, q};
}

void TPolyLists::addPolygon(std::int32_t mode, std::vector<PolyVertex> vertices) {
    // Discards polygons allocated beyond the cursor, so that the new one lands at index
    // CurrentPoly. The vertex cursor then goes to its end, where NextVertex would extend it.
    Polys.resize(static_cast<std::size_t>(CurrentPoly));
    Polys.push_back({mode, std::move(vertices)});
    CurrentPoly = polyCount();
    CurrentVertex = polyCount() > 0 ? Polys.back().vertexCount() : 0;
}

void TPolyLists::PolyInvertOrientation(std::int32_t poly) {
    if (poly < 0 || poly >= polyCount()) return;
    Polygon& polygon = Polys[static_cast<std::size_t>(poly)];
    if (polygon.Mode < kTriangles || polygon.Mode > kPolygon) return;
    invertOrientation(polygon.Mode, std::span<PolyVertex>(polygon.Vertices));
}

}  // namespace kx::scene
