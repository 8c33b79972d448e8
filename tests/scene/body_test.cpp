/*
 * Tests what a body does with its own data: bounds, shader lists, texture sets, and the operations
 * that rewrite, split, compare or copy geometry. Bodies come from the small fixture helpers or
 * from the default sphere, whose five bands of 22 vertices give the counts expected below. Each
 * test edits a body through its methods and reads it back through the primitive accessors, so
 * index lists and value pools are checked together. Calls with indexes outside the valid range are
 * mixed in, and they must leave the body as it was.
 */
#include "scene/body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "body_fixture.h"
#include "math/rotation.h"
#include "mesh/mesh.h"
#include "scene/solid_box.h"
#include "scene/solid_sphere.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;

// A shading asset of a given kind, as the renderer's assets are.
class KindShader : public TShader {
  public:
    // The kind becomes the identity that the shader searches compare; kinds() below reports it as
    // a number, 10 for render settings, 9 for a material and 5 for a cube map.
    explicit KindShader(ShaderIdentity kind) : TShader(kind) {}
};

TEST(BodyTest, ConstructorEnablesNormalsAndOneTextureSet) {
    TBody body;
    EXPECT_EQ(body.GetIdentity(), kBodyIdentity);
    EXPECT_TRUE(body.NormsEnabled);
    EXPECT_TRUE(body.TexCoordsEnabled);
    EXPECT_EQ(body.TexUnits, 1);
}

// 8192 positions get the enclosing sphere, 8193 the mean and the largest distance from it. The
// positions lie in 128 tight clusters (distinct in the pool, one point each for the enclosing
// sphere, which keeps the test fast) and one far point.
TEST(BodyTest, BoundsUseTheEnclosingSphereUpTo8192Positions) {
    for (const std::int32_t count : {8192, 8193}) {
        TBody body;
        Primitive p;
        p.Mode = kPoints;
        // Stops one short of the count, which leaves room for the far point.
        for (std::int32_t i = 0; i + 1 < count; ++i) {
            // Every 64 points form a 4 x 4 x 4 block with a spacing of 0.001, and the blocks are
            // 0.1 apart along x. The last of the 128 blocks therefore starts at x = 12.7.
            const float cluster = static_cast<float>(i / 64) * 0.1f, step = 0.001f;
            p.VertIdx().push_back(body.VertIndex({cluster + static_cast<float>(i % 4) * step,
                                                  static_cast<float>(i / 4 % 4) * step,
                                                  static_cast<float>(i / 16 % 4) * step}));
        }
        p.VertIdx().push_back(body.VertIndex({100, 0, 0}));
        p.VertexCount = count;
        body.Primitives.push_back(p);
        // Guards the premise: had the pool merged any two positions, the count would fall short
        // and the larger case could slip under the limit.
        ASSERT_EQ(body.GetVertNum(), count);
        body.SetMinMax();
        EXPECT_VEC3_NEAR(body.Min, 0, 0, 0, 1e-6);
        EXPECT_NEAR(body.Max.x, 100, 1e-6);
        if (count == 8192) {
            // The enclosing sphere depends on the extremes alone, x = 0 and x = 100, so the centre
            // is near 50 and the radius near 50.
            EXPECT_NEAR(body.Cent.x, 50, 0.01);
            EXPECT_NEAR(body.BRad, 50, 0.01);
        } else {
            // The mean is pulled to the blocks: about 6.35 from them plus 100 / 8193 from the far
            // point. The far point is then more than 93 away, which becomes the radius.
            EXPECT_LT(body.Cent.x, 7);
            EXPECT_GT(body.BRad, 93);
        }
    }
    // Without positions there is nothing to measure, and the bounds keep their earlier values.
    TBody empty;
    empty.Min = {1, 2, 3};
    empty.SetMinMax();
    EXPECT_VEC3_NEAR(empty.Min, 1, 2, 3, 0);
}

class BodyShaderTest : public ::testing::Test {
  protected:
    // Two primitives of one point each, so 0 and 1 are the valid primitive indexes; the tests use
    // -1 and 2 or 5 as invalid ones.
    void SetUp() override {
        addPrimitive(body, kPoints, {{0, 0, 0}});
        addPrimitive(body, kPoints, {{1, 0, 0}});
    }
    // Lists the identities in order, with -1 for an entry whose shader no longer exists.
    std::vector<std::int32_t> kinds(std::int32_t prim) const {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < body.GetShaders(prim); ++i)
            out.push_back(body.GetShader(prim, i) ? body.GetShader(prim, i)->GetIdentity() : -1);
        return out;
    }

    TBody body;
    KindShader rs{ShaderIdentity::RenderSettings}, rs2{ShaderIdentity::RenderSettings};
    KindShader cube{ShaderIdentity::TextureCubemap}, material{ShaderIdentity::Material};
};

TEST_F(BodyShaderTest, ListEditsCheckEveryIndex) {
    body.AddShader(0, &rs);
    body.AddShader(0, &material);
    body.AddShader(0, &cube);
    body.AddShader(-1, &rs);
    body.AddShader(2, &rs);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{10, 9, 5}));
    EXPECT_EQ(body.GetShader(0, -1), nullptr);
    EXPECT_EQ(body.GetShader(0, 3), nullptr);
    EXPECT_EQ(body.GetShader(-1, 0), nullptr);
    EXPECT_EQ(body.GetShaders(-1), 0);
    // Moves the entry at 2 to place 0 and shifts the others back by one; the next call undoes it.
    // SwapShaders, in contrast, exchanges two entries and leaves those between them alone.
    body.PositionShader(0, 2, 0);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{5, 10, 9}));
    body.PositionShader(0, 0, 2);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{10, 9, 5}));
    body.SwapShaders(0, 0, 2);
    body.SwapShaders(0, -1, 2);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{5, 9, 10}));
    // Entry 1 changes from material to render settings. Index 3 is one past the end and does not
    // append. Removing entry 0 then takes the cube map out, which leaves the two render settings.
    body.SetShader(0, 1, &rs2);
    body.SetShader(0, 3, &material);
    body.RemoveShader(0, -1);
    body.RemoveShader(0, 0);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{10, 10}));
    // The adds beyond the limit are dropped without disturbing the list.
    for (int i = 0; i < 70; ++i)
        body.AddShader(1, &material);
    EXPECT_EQ(body.GetShaders(1), kMaxPrimitiveShaders);
}

TEST_F(BodyShaderTest, FirstShaderOfAKind) {
    body.AddShader(0, &material);
    body.AddShader(0, &cube);
    EXPECT_EQ(body.GetFirstPrimitiveShader(0, kTextureKinds), &cube);  // any texture kind
    EXPECT_EQ(body.GetFirstPrimitiveShader(0, kRenderSettingsKinds), nullptr);
    body.SetFirstPrimitiveShader(0, kRenderSettingsKinds, &rs);   // appended
    body.SetFirstPrimitiveShader(0, kRenderSettingsKinds, &rs2);  // replaces
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{9, 5, 10}));
    EXPECT_EQ(body.GetFirstPrimitiveShader(0, kRenderSettingsKinds), &rs2);
    // With none every shader of the kinds goes, neighbours included.
    body.AddShader(0, &rs);
    body.AddShader(0, &material);
    body.SetFirstPrimitiveShader(0, kRenderSettingsKinds, nullptr);
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{9, 5, 9}));
    body.SetFirstPrimitiveShader(5, kMaterialKinds, nullptr);
    body.SetFirstPrimitiveShader(-1, kMaterialKinds, &material);
    EXPECT_EQ(body.GetShaders(1), 0);
}

TEST_F(BodyShaderTest, AFreedShaderReadsAsNone) {
    auto texture = std::make_unique<KindShader>(ShaderIdentity::Texture2D);
    body.AddShader(0, texture.get());
    texture.reset();
    // The allocator may reuse the freed address, so an entry must not be matched by its pointer
    // alone, or the list would appear to hold this shader.
    auto other = std::make_unique<KindShader>(ShaderIdentity::Texture2D);  // perhaps at the same address
    // The dead entry keeps its slot, so the count stays at 1 while the lookup gives null; callers
    // have to check each shader they get.
    EXPECT_EQ(body.GetShaders(0), 1);
    EXPECT_EQ(body.GetShader(0, 0), nullptr);
    EXPECT_EQ(body.GetFirstPrimitiveShader(0, kTextureKinds), nullptr);
    body.DrawList();  // skips it
}

TEST_F(BodyShaderTest, PushAndPopRestoreTheListsOfTheFirstPrimitives) {
    body.PopShaders();  // nothing saved: nothing restored
    EXPECT_EQ(body.GetShaders(0), 0);
    body.AddShader(0, &material);
    body.AddShader(1, &cube);
    body.PushShaders();
    // Dropping a primitive between push and pop leaves a save for two primitives and a body with
    // one, so the restore must stop at the shorter of the two.
    body.Primitives.resize(1);
    body.Primitives[0].shaders.clear();
    body.PopShaders();
    EXPECT_EQ(kinds(0), (std::vector<std::int32_t>{9}));
    // The save remains after a pop, so a second one is possible, but the cube map list saved for
    // the second primitive must not reappear on this new one.
    addPrimitive(body, kPoints, {{2, 0, 0}});
    body.PopShaders();  // the save was lowered to one primitive
    EXPECT_EQ(body.GetShaders(1), 0);
}

TEST(BodyTest, TextureSets) {
    TBody body;
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    body.PrimitiveLocalTexCoords(0);
    // The request is limited to kMaxSets, and the new sets take over the coordinates of set 0,
    // which is why set 31 has three.
    body.SetTexUnits(40);
    EXPECT_EQ(body.TexUnits, kMaxSets);
    EXPECT_EQ(body.GetTexCoordNum(31), 3);
    EXPECT_EQ(primitiveTexCoord(body, 0, 1, 31).s, 1);
    body.TexCoordComponents[5] = 4;
    // Lowering the number empties the pools and index lists of the sets that fall out of use and
    // puts their component count back to 2; set 1 stays as it was.
    body.SetTexUnits(2);
    EXPECT_EQ(body.GetTexCoordNum(1), 3);
    EXPECT_EQ(body.pool(texCoordChannel(5)).size(), 0);
    EXPECT_EQ(body.TexCoordComponents[5], 2);
    EXPECT_FALSE(body.Primitives[0].has(texCoordChannel(5)));
    body.SetTexUnits(-3);
    EXPECT_EQ(body.TexUnits, 0);

    EXPECT_EQ(body.pool(texCoordChannel(0)).size(), 0);

    // Set 0 was emptied by the call with -3, so the added sets have nothing to copy and get index
    // lists of zeros.
    body.SetTexUnits(3);
    body.PrimitiveLocalTexCoords(0);
    EXPECT_EQ(body.Primitives[0].list(texCoordChannel(2)),
              std::vector<std::int32_t>(3, 0));  // set 0 had none
    // Gives set 2 its first pool entry, at index 0, to which the three zero indexes now refer. The
    // swap has to exchange pools and index lists together: set 0 then reads 9 at each corner and
    // set 2 has the three local coordinates.
    body.TexCoordIndex(2, {9, 9, 0, 1});
    body.SwapTexCoords(0, 2);
    EXPECT_EQ(body.GetTexCoordNum(0), 1);
    EXPECT_EQ(primitiveTexCoord(body, 0, 1, 2).s, 1);
    EXPECT_EQ(primitiveTexCoord(body, 0, 1, 0).s, 9);
    // Valid sets are 0 to 31; a call with either index outside that range must change nothing.
    body.SwapTexCoords(0, 32);
    body.SwapTexCoords(-1, 0);
    body.CopyTexCoords(0, -2);
    body.CopyTexCoords(40, 0);
    EXPECT_EQ(body.GetTexCoordNum(0), 1);
    // The first argument is the source: set 0 receives the three coordinates of set 2.
    // ExpandTexUnits then copies set 0, index list included, over the other sets in use.
    body.CopyTexCoords(2, 0);
    EXPECT_EQ(body.GetTexCoordNum(0), 3);
    body.ExpandTexUnits();
    EXPECT_EQ(body.GetTexCoordNum(1), 3);
    EXPECT_EQ(body.Primitives[0].list(texCoordChannel(1)), body.Primitives[0].list(texCoordChannel(0)));
}

TEST(BodyTest, QuadStripsWithACollapsedSideBecomeFans) {
    TSphere sphere;
    EXPECT_EQ(sphere.QuadStripToTriFan(), 2);  // the two polar bands
    EXPECT_EQ(sphere.GetPrimitiveMode(0), kTriangleFan);
    // A polar strip has 11 pairs whose one side is the pole. The fan keeps the pole once and the
    // 11 rim points, 12 vertices in place of 22.
    EXPECT_EQ(sphere.GetPrimitiveVerts(0), 12);
    EXPECT_VEC3_NEAR(primitiveVert(sphere, 0, 0), 0, 0, 1, 0);  // the pole first
    EXPECT_EQ(sphere.GetPrimitiveMode(4), kTriangleFan);
    EXPECT_VEC3_NEAR(primitiveVert(sphere, 4, 0), 0, 0, -1, 0);
    EXPECT_EQ(sphere.GetPrimitiveMode(2), kQuadStrip);
    // The other index lists are zeros; the shader lists stay.
    EXPECT_EQ(sphere.Primitives[0].list(kNormalChannel), std::vector<std::int32_t>(12, 0));
    // The polar bands are fans now and the remaining strips have no collapsed side, so a second
    // call converts nothing.
    EXPECT_EQ(sphere.QuadStripToTriFan(), 0);
}

TEST(BodyTest, LocalizeBakesTheTransform) {
    TBody body;
    body.NormsEnabled = true;
    addPrimitive(body, kPoints, {{1, 0, 0}});
    body.Primitives[0].list(kNormalChannel) = {body.NormIndex({1, 0, 0})};
    body.Position = {0, 0, 5};
    body.Scale = {2, 1, 1};
    // The order is scale, turn, shift: (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (0, 2,
    // 5). The normal is divided by the scale and turned but neither shifted nor brought back to
    // unit length, hence 0.5.
    math::MatrixSetRotation(body.RMatrix, 0, 0, 90);
    body.Localize();
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 0), 0, 2, 5, 1e-6);
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 0), 0, 0.5f, 0, 1e-6);  // divided by the scale, turned
    // Position, scale and rotation return to neutral, since leaving them would apply the transform
    // a second time when the body is drawn; the bounds follow the new positions.
    EXPECT_VEC3_NEAR(body.Position, 0, 0, 0, 0);
    EXPECT_VEC3_NEAR(body.Scale, 1, 1, 1, 0);
    EXPECT_EQ(body.RMatrix[0], 1);
    EXPECT_VEC3_NEAR(body.Max, 0, 2, 5, 1e-6);
}

TEST(BodyTest, CenterMovesThePositionsByTheirMean) {
    TBody body;
    // The mean is (2, 1, 3), so the first point moves to (-1, 0, -2). The shift goes into the
    // vertices and is not made up for in Position.
    addPrimitive(body, kLines, {{1, 1, 1}, {3, 1, 5}});
    body.Center();
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 0), -1, 0, -2, 0);
    EXPECT_VEC3_NEAR(body.Cent, 0, 0, 0, 1e-6);
    EXPECT_VEC3_NEAR(body.Position, 0, 0, 0, 0);
    TBody empty;
    empty.Cent = {4, 4, 4};
    empty.Center();
    EXPECT_VEC3_NEAR(empty.Cent, 4, 4, 4, 0);
}

TEST(BodyTest, SameAsComparesDrawnGeometry) {
    TSphere a, b;
    EXPECT_TRUE(a.IsSameAs(&b, false));
    EXPECT_FALSE(a.IsSameAs(nullptr, false));
    KindShader material(ShaderIdentity::Material);
    // A shader on one side makes the bodies differ unless the second argument says to leave
    // shaders out. Geometry counts in either case, as the moved vertex and the sphere of other
    // dimensions show.
    a.AddShader(0, &material);
    EXPECT_FALSE(a.IsSameAs(&b, false));
    EXPECT_TRUE(a.IsSameAs(&b, true));
    b.SetVert(3, {0, 0, 0.5f});
    EXPECT_FALSE(a.IsSameAs(&b, true));
    TSphere c(1, 0, 360, 0, 180, 1, 1, 10, 6, false, false, false);
    EXPECT_FALSE(a.IsSameAs(&c, true));
}

TEST(BodyTest, SeparateSplitsAtTheMiddleOfTheBox) {
    TSphere sphere;
    sphere.SetName("Ball");
    KindShader material(ShaderIdentity::Material);
    for (std::int32_t prim = 0; prim < sphere.GetPrimitives(); ++prim)
        sphere.AddShader(prim, &material);
    // The upper part gets a collision mesh of its own because the body being split has one.
    sphere.BuildMesh();
    // Splits along z, and the second argument is the least number of vertices the body must have.
    // The new part is made a child of the sphere, and the sphere itself becomes a plain body, as
    // its parameters no longer describe its geometry.
    TBody* upper = sphere.Separate(2, 10);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetName(), "BallZ");
    EXPECT_EQ(upper->GetParent(), &sphere);
    EXPECT_EQ(sphere.GetIdentity(), kBodyIdentity);
    EXPECT_NE(upper->GetMesh(), nullptr);
    // Bands 0 and 1 lie above z = 0; band 2 straddles the middle, and its single quads all touch
    // the lower half (one vertex row at z just below 0.31), so it goes below with bands 3 and 4.
    EXPECT_EQ(upper->GetPrimitives(), 2);
    EXPECT_EQ(sphere.GetPrimitives(), 3);
    EXPECT_GT(upper->Min.z, 0.3f);
    EXPECT_EQ(upper->GetShader(0, 0), &material);  // the shader lists go with their polygons
    EXPECT_EQ(sphere.GetShader(2, 0), &material);

    TSphere whole;
    EXPECT_EQ(whole.Separate(2, 1000), nullptr);  // fewer vertices than asked for
    // Separate takes the middle from the stored box and does not measure again: here it is -4,
    // below every vertex. With nothing for the lower part there is no split, and the body keeps
    // its five bands.
    whole.Min.z = -5;
    whole.Max.z = -3;  // everything lies above the middle
    EXPECT_EQ(whole.Separate(2, 0), nullptr);
    EXPECT_EQ(whole.GetPrimitives(), 5);
    EXPECT_EQ(whole.GetChildren(), 0);
}

TEST(BodyTest, CloneIsTheSameBodyOfTheSameClass) {
    TBox box(2, 3, 4);
    box.SetName("Crate");
    box.PointCursors[3] = 7;
    box.SetColorComponents(4);
    // The clone has no parent, so the pointer here is its sole owner and must free it.
    std::unique_ptr<TBody> clone(box.Clone());
    ASSERT_NE(dynamic_cast<TBox*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetName(), "Crate");
    EXPECT_EQ(clone->PointCursors[3], 7);
    EXPECT_EQ(clone->GetParent(), nullptr);
    EXPECT_TRUE(clone->IsSameAs(&box, false));
    // The copy carries the parameters of the derived class too, not just the geometry they
    // produced.
    EXPECT_EQ(static_cast<TBox*>(clone.get())->Height, 4);

    TBody plain;
    addPrimitive(plain, kLines, {{0, 0, 0}, {1, 1, 1}});
    std::unique_ptr<TBody> plainClone(plain.Clone());
    EXPECT_EQ(plainClone->GetIdentity(), kBodyIdentity);
    EXPECT_TRUE(plainClone->IsSameAs(&plain, false));
}

}  // namespace
}  // namespace kx::scene
