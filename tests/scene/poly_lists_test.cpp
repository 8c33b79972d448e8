/*
 * Exercises the incremental building of polygon lists, where NextPoly opens a polygon and
 * NextVertex fills it. The attribute setters then apply to the vertex added last, so position
 * comes first, then normal, colour and texture coordinate. Calls without a valid target change
 * nothing, and reversing a polygon depends on its mode.
 */
#include "scene/poly_lists.h"

#include <gtest/gtest.h>

#include "scene/primitive_topology.h"

namespace kx::scene {
namespace {

TEST(PolyListsTest, VerticesAreAuthoredOneByOne) {
    TPolyLists lists;
    EXPECT_EQ(lists.NextPoly(kPolygon, 0), 0);
    for (int k = 0; k < 5; ++k)
        lists.NextVertex(static_cast<float>(k), 0, 0);
    lists.VertexNormal(0, 0, 1);
    lists.VertexColor(1, 0, 0, 0.5f);
    lists.VertexTexCoord(0.25f, 0.75f, 0, 1);
    ASSERT_EQ(lists.polyCount(), 1);
    const Polygon& p = lists.Polys[0];
    ASSERT_EQ(p.vertexCount(), 5);  // a polygon of 0 vertices grows with every vertex
    EXPECT_EQ(p.Vertices[4].Position.x, 4);
    EXPECT_EQ(p.Vertices[4].Normal.z, 1);
    EXPECT_EQ(p.Vertices[4].Color.a, 0.5f);
    EXPECT_EQ(p.Vertices[4].TexCoord.t, 0.75f);
    // Earlier vertices keep the defaults.
    EXPECT_EQ(p.Vertices[3].Normal.y, 1);
    EXPECT_EQ(p.Vertices[3].Color.r, 1);
    EXPECT_EQ(p.Vertices[3].TexCoord.q, 1);

    EXPECT_EQ(lists.NextPoly(kTriangles, 3), 1);
    // Polygon 1 already holds 3 preset vertices, but none has been placed, so the normal must
    // reach neither its vertex 0 nor the last vertex of polygon 0.
    lists.VertexNormal(1, 0, 0);  // no vertex added yet: nothing
    EXPECT_EQ(lists.Polys[1].Vertices[0].Normal.y, 1);
    EXPECT_EQ(lists.Polys[0].Vertices[4].Normal.z, 1);
}

TEST(PolyListsTest, CallsBeforeAnyPolygonOrOutOfRangeDoNothing) {
    TPolyLists lists;
    lists.NextVertex(1, 2, 3);
    lists.VertexColor(0, 0, 0, 0);
    lists.RenumVertices(0, 4);
    lists.PolyInvertOrientation(-1);
    EXPECT_EQ(lists.polyCount(), 0);
    lists.RenumPolys(3);
    lists.RenumVertices(2, 2);
    lists.RenumVertices(-1, 2);
    EXPECT_EQ(lists.Polys[2].vertexCount(), 2);
    // A negative count acts as 0 and empties the list.
    lists.RenumPolys(-5);
    EXPECT_EQ(lists.polyCount(), 0);
}

TEST(PolyListsTest, InvertOrientationMovesWholeVertexRecords) {
    TPolyLists lists;
    lists.NextPoly(kTriangleFan, 4);
    for (int k = 0; k < 4; ++k) {
        lists.NextVertex(static_cast<float>(k), 0, 0);
        lists.VertexTexCoord(static_cast<float>(k), 0, 0, 1);
    }
    lists.PolyInvertOrientation(0);
    const auto& v = lists.Polys[0].Vertices;
    // A fan keeps its centre, vertex 0, and reverses the rest: 1, 2, 3 become 3, 2, 1.
    const float expected[] = {0, 3, 2, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].Position.x, expected[k]);
        EXPECT_EQ(v[k].TexCoord.s, expected[k]);
    }
    lists.Polys[0].Mode = kLineStrip;  // modes below 4 are left alone
    lists.PolyInvertOrientation(0);
    // Had the line strip been inverted too, position 1 would hold 1 again.
    EXPECT_EQ(v[1].Position.x, 3);
}

}  // namespace
}  // namespace kx::scene
