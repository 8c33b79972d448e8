#include "scene/base_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "body_fixture.h"
#include "mesh/mesh.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;

TEST(BaseBodyTest, DefaultsAndRefusedArguments) {
    TBaseBody body;
    EXPECT_EQ(body.GetName(), "NewList");
    body.SetColorComponents(2);
    EXPECT_EQ(body.GetColorComponents(), 3);
    body.SetColorComponents(4);
    EXPECT_EQ(body.GetColorComponents(), 4);
    body.SendNorms(true);  // no normals yet
    EXPECT_FALSE(body.NormsEnabled);
    body.NormIndex({0, 0, 1});
    body.SendNorms(true);
    EXPECT_TRUE(body.NormsEnabled);

    TVec3f v{9, 9, 9};
    body.GetVert(-1, v);
    EXPECT_VEC3_NEAR(v, 0, 0, 0, 0);
    body.GetNorm(7, v);
    EXPECT_VEC3_NEAR(v, 0, 1, 0, 0);
    TColor4f c{};
    body.GetColor(0, c);
    EXPECT_EQ(c.a, 1);
    EXPECT_EQ(body.GetFogCoord(-5), 0);
    math::TTexCoord4f t{};
    body.GetTexCoord(40, 0, t);
    EXPECT_EQ(t.q, 1);
    EXPECT_EQ(body.TexCoordIndex(32, {0, 0, 0, 1}), -1);
    EXPECT_EQ(body.AttribIndex(-1, {0, 0, 0, 1}), -1);
    EXPECT_EQ(body.GetTexCoordComponents(0), 0);  // no sets in use
    body.SetTexCoordComponents(0, 3);
    EXPECT_EQ(body.TexCoordComponents[0], 2);
    body.SetVert(-1, {1, 1, 1});  // out of range: nothing
    body.SetVert(0, {1, 1, 1});
    EXPECT_EQ(body.GetVertNum(), 0);

    std::int32_t first = 5, last = 5;
    body.PrimitiveExpandIndex(-1, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, -1);  // all of no primitives
    EXPECT_EQ(body.GetPrimitiveVerts(-1), 0);
    body.PrimitiveReposition(-1, 0);
    body.PrimitiveDelete(-1);
}

TEST(BaseBodyTest, BuildMeshTrianglesOfEveryMode) {
    const struct {
        std::int32_t mode;
        std::initializer_list<std::int32_t> indexes;
        std::vector<std::array<std::int32_t, 3>> triangles;
    } cases[] = {
        {kQuadStrip, {0, 1, 2, 3}, {{0, 1, 3}, {0, 3, 2}}},
        {kQuadStrip, {0, 1, 2}, {}},
        {kQuadStrip, {0, 1, 2, 3, 4}, {{0, 1, 3}, {0, 3, 2}}},  // only complete quads
        {kQuads, {0, 1, 2, 3, 4, 5}, {{0, 1, 2}, {0, 2, 3}}},
        {kTriangleStrip, {0, 1, 2, 3}, {{0, 1, 2}, {1, 2, 3}}},  // no alternation
        {kTriangleFan, {0, 1, 2, 3}, {{0, 1, 2}, {0, 2, 3}}},
        {kPolygon, {0, 1, 2, 3}, {{0, 1, 2}, {0, 2, 3}}},
        // Two consecutive degenerate triangles both go.
        {kTriangleStrip, {0, 1, 1, 1, 2, 3}, {{1, 2, 3}}},
        {kLineStrip, {0, 1, 2}, {}},
    };
    for (const auto& c : cases) {
        TBaseBody body;
        for (int k = 0; k < 4; ++k)
            body.VertIndex({static_cast<float>(k), static_cast<float>(k * k), 0});
        addIndexed(body, c.mode, c.indexes);
        body.BuildMesh();
        const mesh::TMesh* mesh = body.GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertNum(), 4);
        ASSERT_EQ(mesh->GetTriNum(), static_cast<std::int32_t>(c.triangles.size())) << c.mode;
        for (std::size_t t = 0; t < c.triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(mesh->triangles()[t][k], c.triangles[t][k]) << c.mode << " triangle " << t;
    }
}

// A unit square as a quad strip in the XY plane, ordered so that its triangles face -Z.
std::int32_t addSquareStrip(TBaseBody& body, float z = 0) {
    return addPrimitive(body, kQuadStrip, {{0, 0, z}, {0, 1, z}, {1, 0, z}, {1, 1, z}});
}

TEST(BaseBodyTest, FlatNormalsFollowTheWindingOfEachMode) {
    TBaseBody body;
    addSquareStrip(body);
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});  // faces -Y
    addPrimitive(body, kTriangleStrip, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    addPrimitive(body, kPolygon, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});  // faces +X
    addPrimitive(body, kLines, {{0, 0, 0}, {1, 1, 1}});
    body.PrimitiveComputeFlatNormalVectors(-1);
    for (int j = 0; j < 4; ++j) {
        EXPECT_VEC3_NEAR(primitiveNormal(body, 0, j), 0, 0, -1, 1e-6);
        EXPECT_VEC3_NEAR(primitiveNormal(body, 2, j), 0, 0, 1, 1e-6);  // odd triangles turned
        EXPECT_VEC3_NEAR(primitiveNormal(body, 3, j), 1, 0, 0, 1e-6);
    }
    EXPECT_VEC3_NEAR(primitiveNormal(body, 1, 2), 0, -1, 0, 1e-6);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 4, 0), 0, 0, 1, 0);  // no face: the zero sum becomes +Z
    // Only the normals in use remain.
    EXPECT_EQ(body.GetNormNum(), 4);
}

// The quad strip of a sphere's polar band (the ring turning counterclockwise seen from the pole):
// one side collapses to the pole.
TEST(BaseBodyTest, FlatNormalsOfAStripWithACollapsedSide) {
    TBaseBody body;
    addPrimitive(body, kQuadStrip,
                 {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}, {0, 1, 0}});
    body.PrimitiveComputeFlatNormalVectors(0);
    for (int j = 0; j < 8; ++j) {
        const TVec3f n = primitiveNormal(body, 0, j);
        EXPECT_GT(n.z, 0.1f) << j;  // outward, not undefined
    }
    // The strip closes onto its first pair: both ends share the sum of their faces.
    const TVec3f first = primitiveNormal(body, 0, 1), last = primitiveNormal(body, 0, 7);
    EXPECT_VEC3_NEAR(first, last.x, last.y, last.z, 1e-6);
}

TEST(BaseBodyTest, SmoothNormalsAverageEveryPrimitiveAtAPosition) {
    TBaseBody body;
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});    // faces +Z
    addPrimitive(body, kTriangles, {{0, 0, 0}, {0, 1, 0}, {-1, 0, -1}});  // a second face at the edge
    body.PrimitiveComputeSmoothNormalVectors(0);
    // The face normals (0, 0, 1) and (-1, 0, 1) / sqrt 2 are summed at the two shared corners only
    // (quantised to 1/1000).
    const float c = std::cos(3.14159265f / 8), s = std::sin(3.14159265f / 8);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 0), -s, 0, c, 1e-3);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 2), -s, 0, c, 1e-3);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 1), 0, 0, 1, 0);
    EXPECT_FALSE(body.Primitives[1].has(kNormalChannel));  // outside the range: untouched
}

TEST(BaseBodyTest, SphericAndInvertedNormals) {
    TBaseBody body;
    addPrimitive(body, kQuads, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}});
    addPrimitive(body, kQuads, {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}});
    body.PrimitiveComputeSphericNormalVectors(-1);
    const float r = 1 / std::sqrt(3.0f);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 0), r, r, r, 1e-3);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 1, 2), -r, -r, -r, 1e-3);
    body.PrimitiveInvertNormalVectors(1);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 1, 2), r, r, r, 1e-3);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 0), r, r, r, 1e-3);
    EXPECT_EQ(body.GetNormNum(), 4);  // inverted, the bottom corners point as the top ones do
}

TEST(BaseBodyTest, GeneratedTextureCoordinates) {
    TBaseBody body;
    body.TexUnits = 1;
    addPrimitive(body, kTriangles, {{2, 4, 6}, {-2, 0, 6}, {0, 2, -2}});
    body.Min = {-2, 0, -2};
    body.Max = {2, 4, 6};
    body.PrimitiveLocalTexCoords(0);
    auto t = primitiveTexCoord(body, 0, 0);
    EXPECT_EQ(t.s, 2);
    EXPECT_EQ(t.t, 4);
    EXPECT_EQ(t.r, 0);  // two components
    EXPECT_EQ(t.q, 1);
    body.TexCoordComponents[0] = 3;
    body.PrimitiveLocalClampedTexCoords(0);
    t = primitiveTexCoord(body, 0, 2);
    EXPECT_FLOAT_EQ(t.s, 0.5f);
    EXPECT_FLOAT_EQ(t.t, 0.5f);
    EXPECT_FLOAT_EQ(t.r, 0);
    EXPECT_EQ(body.GetTexCoordNum(0), 3);  // the local coordinates are gone

    // Box projection by the dominant normal axis; ties go to the earlier axis.
    body.TexCoordComponents[0] = 2;
    body.NormsEnabled = true;
    auto& normals = body.Primitives[0].list(kNormalChannel);
    normals = {body.NormIndex({1, 1, 0}), body.NormIndex({0, -1, 0.5f}), body.NormIndex({0, 0, 1})};
    body.PrimitiveObjectTexCoords(0);
    t = primitiveTexCoord(body, 0, 0);
    EXPECT_EQ(t.s, 4);  // X: (y, z)
    EXPECT_EQ(t.t, 6);
    t = primitiveTexCoord(body, 0, 1);
    EXPECT_EQ(t.s, -2);  // Y: (x, z)
    EXPECT_EQ(t.t, 6);
    t = primitiveTexCoord(body, 0, 2);
    EXPECT_EQ(t.s, 0);  // Z: (x, y)
    EXPECT_EQ(t.t, 2);
}

TEST(BaseBodyTest, OrientationRepositionAndDelete) {
    TBaseBody body;
    addPrimitive(body, kTriangleFan, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    addPrimitive(body, kPoints, {{5, 5, 5}});
    addPrimitive(body, kPoints, {{6, 6, 6}});
    body.PrimitiveInvertOrientation(0);
    EXPECT_EQ(body.Primitives[0].VertIdx(), (std::vector<std::int32_t>{0, 3, 2, 1}));
    body.PrimitiveReposition(0, 2);
    EXPECT_EQ(primitiveVert(body, 0, 0).x, 6);
    EXPECT_EQ(body.GetPrimitiveMode(1), kTriangleFan);
    body.PrimitiveReposition(2, 0);
    EXPECT_EQ(primitiveVert(body, 2, 0).x, 6);
    body.PrimitiveReposition(3, 0);  // no primitive 3: nothing
    body.PrimitiveDelete(5);
    EXPECT_EQ(body.GetPrimitives(), 3);
    body.PrimitiveDelete(1);  // the points at 5: its position goes from the pool
    EXPECT_EQ(body.GetPrimitives(), 2);
    EXPECT_EQ(body.GetVertNum(), 5);
    EXPECT_EQ(primitiveVert(body, 1, 0).x, 6);
}

TEST(BaseBodyTest, SwapComponentsAtEveryVertexOnce) {
    TBaseBody body;
    body.NormsEnabled = true;
    const std::int32_t prim = addPrimitive(body, kTriangles, {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}});
    body.Primitives[0].list(kNormalChannel) = {body.NormIndex({0, 0, 1}), body.NormIndex({0, 0, 1}),
                                               body.NormIndex({0, 1, 0})};
    body.PrimitiveSwapComponents(prim, 0, 1);  // x and y of the positions
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 0), 2, 1, 3, 0);
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 1), 2, 1, 3, 0);  // shared: swapped once, not back
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 2), 5, 4, 6, 0);
    body.PrimitiveSwapComponents(prim, 2, 5);  // position z and normal z
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 0), 2, 1, 1, 0);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 0), 0, 0, 1, 0);  // renormalised: (0, 0, 3)
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 2), 5, 4, 0, 0);
    const std::vector<std::int32_t> before = body.Primitives[0].VertIdx();
    body.PrimitiveSwapComponents(prim, 0, 26);  // no component 26
    body.PrimitiveSwapComponents(prim, -1, 0);
    EXPECT_EQ(body.Primitives[0].VertIdx(), before);
}

TEST(BaseBodyTest, LinearTransformChangesEverySelectedComponentOnce) {
    TBaseBody body;
    addPrimitive(body, kPoints, {{1, 1, 1}, {2, 2, 2}, {1, 1, 1}});
    // x and y, doubled: the vertex at 1 becomes 2, the one at 2 becomes 4 although 2 is an entry
    // the call produced, and the shared entry changes once.
    body.PrimitiveLinTransformComponents(0, 0b011, 0, 2);
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 0), 2, 2, 1, 0);
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 1), 4, 4, 2, 0);
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 2), 2, 2, 1, 0);
    body.PrimitiveLinTransformComponents(0, 1 << 4, 1, 1);  // normals: the primitive has none
    EXPECT_FALSE(body.Primitives[0].has(kNormalChannel));
}

TEST(BaseBodyTest, ConvertToTrianglesCarriesTheSetsInUse) {
    TBaseBody body;
    body.TexUnits = 1;
    addPrimitive(body, kQuadStrip, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    Primitive& p = body.Primitives[0];
    for (int j = 0; j < 6; ++j)
        p.list(texCoordChannel(0)).push_back(body.TexCoordIndex(0, {static_cast<float>(j), 0, 0, 1}));
    p.list(texCoordChannel(3)) = {0, 0, 0, 0, 0, 0};  // a set not in use
    body.ConvertToTriangles();
    EXPECT_EQ(p.Mode, kTriangles);
    ASSERT_EQ(p.VertexCount, 6);  // the second quad is degenerate
    EXPECT_EQ(p.VertIdx(), (std::vector<std::int32_t>{0, 1, 3, 0, 3, 2}));
    EXPECT_EQ(primitiveTexCoord(body, 0, 2).s, 3);
    EXPECT_FALSE(p.has(texCoordChannel(3)));
}

TEST(BaseBodyTest, EnsureVertComponentsRepairsIndexLists) {
    TBaseBody body;
    body.ColorsEnabled = true;
    body.TexCoordsEnabled = true;
    body.TexUnits = 1;
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    body.Primitives[0].list(texCoordChannel(0)) = {0, 7, -3};
    body.TexCoordIndex(0, {0.5f, 0.5f, 0, 1});
    body.EnsureVertComponents();
    EXPECT_EQ(body.GetColorNum(), 1);
    EXPECT_EQ(body.Primitives[0].list(kColorChannel), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(body.Primitives[0].list(texCoordChannel(0)), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_FALSE(body.Primitives[0].has(kNormalChannel));  // not enabled
}

TEST(BaseBodyTest, CleaningPools) {
    TBaseBody body;
    body.NormsEnabled = true;
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    addPrimitive(body, kTriangles, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    body.PrimitiveComputeFlatNormalVectors(-1);
    ASSERT_EQ(body.GetVertNum(), 4);
    body.CollapseVertComponents();
    EXPECT_EQ(body.GetNormNum(), 4);  // one normal per position
    EXPECT_EQ(body.Primitives[1].list(kNormalChannel), body.Primitives[1].VertIdx());
    // Position 0 takes the normal of the last vertex that uses it: prim 1 faces +X... -X.
    TVec3f n;
    body.GetNorm(0, n);
    EXPECT_VEC3_NEAR(n, 1, 0, 0, 1e-6);

    // The shortest edge (first found) collapses into its midpoint.
    TBaseBody mesh;
    addPrimitive(mesh, kTriangles, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 0, 0}, {4, 1, 0}, {0, 4, 0}});
    mesh.RemoveVertex();
    EXPECT_EQ(mesh.GetVertNum(), 3);
    EXPECT_EQ(mesh.GetPrimitiveVerts(0), 3);  // the second triangle degenerated
    TVec3f mid;
    mesh.GetVert(1, mid);
    EXPECT_VEC3_NEAR(mid, 4, 0.5f, 0, 0);
}

TEST(BaseBodyTest, PolyListsRoundTrip) {
    TBaseBody body;
    body.NormsEnabled = body.ColorsEnabled = body.TexCoordsEnabled = true;
    auto lists = std::make_unique<TPolyLists>();
    lists->NextPoly(kQuads, 0);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        lists->NextVertex(c[0], c[1], 0);
        lists->VertexNormal(0, 0, 2);
        lists->VertexColor(c[0], c[1], 1, 1);
        lists->VertexTexCoord(c[0], c[1], 0, 1);
    }
    body.GenerateFromPolyLists(lists.release(), true);
    EXPECT_EQ(body.TexUnits, 1);
    EXPECT_EQ(body.GetVertNum(), 4);
    EXPECT_EQ(body.GetNormNum(), 1);
    EXPECT_EQ(body.GetColorNum(), 4);
    std::unique_ptr<TPolyLists> back(body.CreatePolyLists());
    ASSERT_EQ(back->polyCount(), 1);
    const PolyVertex& v = back->Polys[0].Vertices[2];
    EXPECT_VEC3_NEAR(v.Position, 1, 1, 0, 0);
    EXPECT_VEC3_NEAR(v.Normal, 0, 0, 1, 0);
    EXPECT_EQ(v.Color.g, 1);
    EXPECT_EQ(v.TexCoord.t, 1);

    TBaseBody copy;
    body.PrimitiveCopyInto(0, &copy);
    body.PrimitiveCopyInto(3, &copy);
    EXPECT_EQ(copy.GetPrimitives(), 1);
    EXPECT_EQ(copy.GetColorNum(), 4);
    TColor4f c;
    copy.GetPrimitiveColor(0, 1, c);
    EXPECT_EQ(c.r, 1);
}

TEST(BaseBodyTest, TangentsOfATexturedQuad) {
    TBaseBody body;
    body.TexUnits = 1;
    body.NormsEnabled = true;
    addPrimitive(body, kQuads, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    Primitive& p = body.Primitives[0];
    p.list(kNormalChannel).assign(4, body.NormIndex({0, 0, 1}));
    for (const auto& t : {std::array<float, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        p.list(texCoordChannel(0)).push_back(body.TexCoordIndex(0, {t[0], t[1], 0, 1}));
    body.ComputeTangent();
    EXPECT_EQ(body.AttribArrays, 1);
    EXPECT_EQ(body.AttribIds[0], 6);
    ASSERT_EQ(body.GetAttribNum(0), 1);
    TVec4f tangent;
    body.GetPrimitiveAttrib(0, 0, tangent, 3);
    EXPECT_FLOAT_EQ(tangent.x, 1);
    EXPECT_FLOAT_EQ(tangent.y, 0);
    EXPECT_FLOAT_EQ(tangent.w, 1);
}

}  // namespace
}  // namespace kx::scene
