// Bodies to triangle meshes and back: layout and counts of the round trip, which corners are
// welded into one vertex (against a plain scan of all earlier vertices), skin records, and what
// the conversions do to the object around the geometry.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "math/compare.h"
#include "mesh/mesh.h"
#include "mesh/progress_hook.h"
#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "scene/body.h"
#include "scene/shader.h"
#include "scene/solid_box.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;
using mesh::TSkinMesh;
using mesh::TTriMesh;

// Every component a corner can have.
struct Corner {
    // The defaults make two corners equal in every component, so a test changes just the one it is
    // about. They also differ from 0 and 1 where a lost component might be replaced by such a
    // value.
    TVec3f position{};
    TVec3f normal{0, 1, 0};
    TColor4f color{0.5f, 0.5f, 0.5f, 1};
    TColor3f secondary{0.25f, 0.25f, 0.25f};
    float fog = 0.125f;
    TTexCoord4f tex0{0.5f, 0.5f, 0, 1};
    TTexCoord4f tex1{0.25f, 0.75f, 0, 1};
    TVec4f attrib{1, 2, 3, 1};
};

// A body sending everything: colours of 4 components, two texture sets, one attribute set of 3.
void sendEverything(TBaseBody& body) {
    // The flags and counts decide which components a conversion carries and compares. TexUnits is
    // assigned directly, before any corners exist, so no set is copied from another.
    body.NormsEnabled = body.ColorsEnabled = body.SecondaryColorsEnabled = body.FogCoordsEnabled = true;
    body.TexCoordsEnabled = body.AttribsEnabled = true;
    body.ColorComponents = 4;
    body.TexUnits = 2;
    body.AttribArrays = 1;
    body.AttribComponents[0] = 3;
}

// Adds an entry to every index list, whether or not the body sends that component. A case can
// therefore turn a component off while its differing values stay in the body, and show that they
// are ignored.
void addCorners(TBaseBody& body, std::int32_t mode, const std::vector<Corner>& corners) {
    Primitive p;
    p.Mode = mode;
    p.VertexCount = static_cast<std::int32_t>(corners.size());
    for (const Corner& c : corners) {
        p.VertIdx().push_back(body.VertIndex(c.position));
        p.list(kNormalChannel).push_back(body.NormIndex(c.normal));
        p.list(kColorChannel).push_back(body.ColorIndex(c.color));
        p.list(kSecondaryColorChannel).push_back(body.SecondaryColorIndex(c.secondary));
        p.list(kFogCoordChannel).push_back(body.FogCoordIndex(c.fog));
        p.list(texCoordChannel(0)).push_back(body.TexCoordIndex(0, c.tex0));
        p.list(texCoordChannel(1)).push_back(body.TexCoordIndex(1, c.tex1));
        p.list(attribChannel(0)).push_back(body.AttribIndex(0, c.attrib));
    }
    body.Primitives.push_back(std::move(p));
}

// Gives -1 for a missing mesh, so that the expectation fails with a number and the test does not
// go through a null pointer.
std::int32_t meshVertices(const TTriMesh& mesh) {
    return mesh.GetMesh() != nullptr ? mesh.GetMesh()->GetVertNum() : -1;
}

TEST(BodyTriMeshTest, ABoxGoesToAMeshAndComesBackTheSame) {
    TBox box(2, 4, 6);
    TShader shader;
    box.AddShader(0, &shader);
    box.SetPos(1, 2, 3);
    box.SetName("Crate");
    TTriMesh mesh;
    box.CopyToTriMesh(&mesh, false, false);

    // Six faces of two triangles; each face has its own normal, so no corner is shared.
    EXPECT_EQ(mesh.GetName(), "Crate");
    EXPECT_VEC3_NEAR(mesh.Position, 1, 2, 3, 0);
    // Each face contributes 4 corners, as its two triangles share the diagonal: 6 x 4 = 24.
    ASSERT_EQ(meshVertices(mesh), 24);
    EXPECT_EQ(mesh.GetMesh()->GetTriNum(), 12);
    ASSERT_EQ(mesh.GetTriListNum(), 1);
    // First and Last are both inclusive, so the one list covers triangles 0 to 11.
    EXPECT_EQ(mesh.TriLists[0].First, 0);
    EXPECT_EQ(mesh.TriLists[0].Last, 11);
    ASSERT_EQ(mesh.TriLists[0].ShaderCount(), 1);
    EXPECT_EQ(mesh.TriLists[0].Shaders[0], shader.ref());
    EXPECT_EQ(mesh.arrays.Normals.size(), 24u);
    EXPECT_TRUE(mesh.arrays.Colors.empty());
    EXPECT_EQ(mesh.arrays.TexUnits, 1);
    EXPECT_EQ(mesh.arrays.TexCoords[0].Components, 2);
    // Values are packed without gaps: 24 vertices with 2 components each.
    EXPECT_EQ(mesh.arrays.TexCoords[0].Values.size(), 48u);

    TBody restored;
    restored.GenerateFromTriMesh(&mesh, false);
    EXPECT_EQ(restored.GetName(), "Crate");
    EXPECT_EQ(restored.GetVertNum(), box.GetVertNum());
    EXPECT_EQ(restored.GetNormNum(), box.GetNormNum());
    EXPECT_EQ(restored.GetTexCoordNum(0), box.GetTexCoordNum(0));
    EXPECT_EQ(restored.GetShader(0, 0), &shader);
    // The restored body consists of triangles, so the box has to be brought to the same form
    // before the two can compare equal.
    box.ConvertToTriangles();
    box.SetMesh(nullptr);
    restored.SetMesh(nullptr);  // a clone of the mesh's geometry, which the box never had
    EXPECT_TRUE(restored.IsSameAs(&box, false));
}

TEST(BodyTriMeshTest, EveryComponentSurvivesTheRoundTrip) {
    TBody body;
    sendEverything(body);
    body.TexUnitIds[1] = kGLTexture0 + 3;
    // With 4 components the r and q of the second set are carried as well; corner c is the one
    // that gives them values other than 0 and 1.
    body.TexCoordComponents[1] = 4;
    Corner a, b, c;
    b.position = {1, 0, 0};
    c.position = {0, 1, 0};
    c.color = {1, 0, 0, 0.5f};
    c.tex1 = {0.5f, 0.5f, 0.25f, 0.5f};
    addCorners(body, kTriangles, {a, b, c});
    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    ASSERT_EQ(meshVertices(mesh), 3);
    EXPECT_EQ(mesh.arrays.ColorComponents, 4);
    EXPECT_EQ(mesh.arrays.Colors.size(), 12u);
    EXPECT_EQ(mesh.arrays.TexUnits, 2);
    EXPECT_EQ(mesh.arrays.TexCoords[1].Id, kGLTexture0 + 3);
    EXPECT_EQ(mesh.arrays.TexCoords[1].Components, 4);
    EXPECT_EQ(mesh.arrays.Attribs[0].Components, 3);
    // The arrays are as wide as the body's component counts: 3 vertices with 4 colour values make
    // 12, and with 3 attribute values make 9.
    EXPECT_EQ(mesh.arrays.Attribs[0].Values.size(), 9u);

    TBody restored;
    restored.GenerateFromTriMesh(&mesh, false);
    // Removes the mesh that came along with the geometry, as the source body has none and the
    // comparison would see the difference.
    restored.SetMesh(nullptr);
    EXPECT_TRUE(restored.IsSameAs(&body, false));
    TColor4f color;
    restored.GetPrimitiveColor(0, 2, color);
    EXPECT_EQ(color.a, 0.5f);
    EXPECT_EQ(primitiveTexCoord(restored, 0, 2, 1).q, 0.5f);
}

TEST(BodyTriMeshTest, MissingComponentsOfAMeshAreFilledIn) {
    // Colours of 3 components get alpha 1; sets of fewer components get 0 and q (w) 1.
    TTriMesh mesh;
    mesh.GetMesh()->CreateVertices(3);
    mesh.GetMesh()->SetVert(1, 1, 0, 0);
    mesh.GetMesh()->SetVert(2, 0, 1, 0);
    mesh.GetMesh()->NextTri(0, 1, 2);
    // The list covers triangle 0 alone, the range being inclusive at both ends.
    mesh.addTriList(0, 0);
    mesh.arrays.ColorComponents = 3;
    mesh.arrays.Colors = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    mesh.arrays.TexUnits = 1;
    // Id, component count and values: one float per vertex, which makes s 0.25, 0.5 and 0.75.
    mesh.arrays.TexCoords[0] = {kGLTexture0, 1, {0.25f, 0.5f, 0.75f}};
    mesh.arrays.AttribArrays = 1;
    mesh.arrays.Attribs[0] = {7, 2, {1, 2, 3, 4, 5, 6}};
    // One normal for three vertices. An array that does not cover all vertices is left out whole,
    // so the body ends up with normals disabled instead of reading past the end.
    mesh.arrays.Normals = {{0, 0, 1}};  // too short: not carried

    TBody body;
    body.GenerateFromTriMesh(&mesh, false);
    EXPECT_FALSE(body.NormsEnabled);
    EXPECT_TRUE(body.ColorsEnabled);
    EXPECT_EQ(body.ColorComponents, 3);
    EXPECT_EQ(body.TexCoordComponents[0], 1);
    EXPECT_EQ(body.AttribIds[0], 7);
    ASSERT_EQ(body.GetPrimitiveVerts(0), 3);
    TColor4f color;
    body.GetPrimitiveColor(0, 1, color);
    EXPECT_EQ(color.g, 1);
    EXPECT_EQ(color.a, 1);
    // The third corner has s = 0.75 from the array; t is filled with 0 and q with 1, so the
    // coordinate is not divided away.
    const math::TTexCoord4f t = primitiveTexCoord(body, 0, 2);
    EXPECT_EQ(t.s, 0.75f);
    EXPECT_EQ(t.t, 0);
    EXPECT_EQ(t.q, 1);
    TVec4f attrib;
    // The last argument is the corner: the second one takes 3 and 4 from the packed pairs, then 0
    // for z and 1 for w.
    body.GetPrimitiveAttrib(0, 0, attrib, 1);
    EXPECT_EQ(attrib.x, 3);
    EXPECT_EQ(attrib.z, 0);
    EXPECT_EQ(attrib.w, 1);
}

// ---- welding ------------------------------------------------------------------------------------

struct WeldCase {
    // Becomes part of the test's name, so it may contain letters, digits and underscores but no
    // spaces.
    const char* name;
    std::function<void(Corner&)> change;     // applied to every corner of the second triangle
    std::function<void(TBaseBody&)> layout;  // optional change of what the body sends
    std::int32_t vertices;                   // 4 when the shared corners weld, 6 when not
};

class WeldTest : public ::testing::TestWithParam<WeldCase> {};

// Triangles (a, b, c) and (a, c, d): the second shares a and c when its corners compare equal.
TEST_P(WeldTest, SharedCornersWeldOnlyWhenEveryCarriedComponentCompares) {
    const WeldCase& param = GetParam();
    TBody body;
    sendEverything(body);
    // Applied after everything has been switched on, so a layout turns off or narrows one thing
    // and leaves the rest in force.
    if (param.layout) param.layout(body);
    Corner a, b, c, d;
    b.position = {1, 0, 0};
    c.position = {1, 1, 0};
    d.position = {0, 1, 0};
    addCorners(body, kTriangles, {a, b, c});
    // Runs after the first triangle was added, so the shared corners a and c differ between the
    // two triangles, while d was new in any case. The first triangle needs 3 vertices; the second
    // adds 1 when a and c weld and 3 when they do not.
    for (Corner* corner : {&a, &c, &d})
        param.change(*corner);
    addCorners(body, kTriangles, {a, c, d});
    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    EXPECT_EQ(meshVertices(mesh), param.vertices);
    ASSERT_EQ(mesh.GetTriListNum(), 2);
    // Welding joins vertices and not lists: each primitive keeps its own range, here triangle 1 by
    // itself.
    EXPECT_EQ(mesh.TriLists[1].First, 1);
    EXPECT_EQ(mesh.TriLists[1].Last, 1);
}

// Most differences come in two forms: one in a component that is carried, which keeps the corners
// apart (6), and one in a component that is switched off or lies beyond the component count, which
// must not matter (4). The colour limit of 1/256 is about 0.0039, so 0.003 welds and 0.005 does
// not.
INSTANTIATE_TEST_SUITE_P(
    Components, WeldTest,
    ::testing::Values(WeldCase{"identical", [](Corner&) {}, {}, 4},
                      WeldCase{"position", [](Corner& c) { c.position.z += 0.01f; }, {}, 6},
                      WeldCase{"normal", [](Corner& c) { c.normal.x = 1; }, {}, 6},
                      WeldCase{"normal_not_sent", [](Corner& c) { c.normal.x = 1; },
                               [](TBaseBody& b) { b.NormsEnabled = false; }, 4},
                      // Colours compare within 1/256: two pool entries 0.003 apart are one vertex.
                      WeldCase{"color_within_tolerance", [](Corner& c) { c.color.r += 0.003f; }, {}, 4},
                      WeldCase{"color_beyond_tolerance", [](Corner& c) { c.color.r += 0.005f; }, {}, 6},
                      WeldCase{"alpha", [](Corner& c) { c.color.a = 0.5f; }, {}, 6},
                      WeldCase{"alpha_of_rgb_colors", [](Corner& c) { c.color.a = 0.5f; },
                               [](TBaseBody& b) { b.ColorComponents = 3; }, 4},
                      WeldCase{"secondary_color", [](Corner& c) { c.secondary.g = 1; }, {}, 6},
                      WeldCase{"fog", [](Corner& c) { c.fog = 0.5f; }, {}, 6},
                      WeldCase{"second_texture_set", [](Corner& c) { c.tex1.s = 0; }, {}, 6},
                      WeldCase{"texture_set_not_in_use", [](Corner& c) { c.tex1.s = 0; },
                               [](TBaseBody& b) { b.TexUnits = 1; }, 4},
                      WeldCase{"texture_r_of_two_components", [](Corner& c) { c.tex0.r = 0.5f; }, {}, 4},
                      WeldCase{"attribute", [](Corner& c) { c.attrib.x = 0; }, {}, 6},
                      WeldCase{"attribute_w_of_three_components", [](Corner& c) { c.attrib.w = 0; }, {}, 4},
                      WeldCase{"attributes_not_sent", [](Corner& c) { c.attrib.x = 0; },
                               [](TBaseBody& b) { b.AttribsEnabled = false; }, 4}),
    [](const ::testing::TestParamInfo<WeldCase>& c) { return std::string(c.param.name); });

TEST(BodyTriMeshTest, ACornerEqualToTwoVerticesTakesTheFirst) {
    // Tolerant equality is not transitive: red 0.5 and 0.506 are two vertices, and 0.503, close
    // to both, reuses the earlier one.
    TBody body;
    body.ColorsEnabled = true;
    // The first two reds are 0.006 apart, more than 1/256, while the third is 0.003 from each. The
    // order matters, since the value between them has to come last.
    const float reds[] = {0.5f, 0.506f, 0.503f};
    for (std::size_t k = 0; k < 3; ++k) {
        Primitive p;
        p.Mode = kTriangles;
        p.VertexCount = 3;
        // Corner 0 has the same place in all three triangles. The other two move with k, so no
        // vertex but the first can be shared, and the triangles do not degenerate.
        p.VertIdx() = {body.VertIndex({0, 0, 0}), body.VertIndex({1, 0, float(k)}),
                       body.VertIndex({0, 1, float(k)})};
        const std::int32_t color = body.ColorIndex({reds[k], 0, 0, 1});
        p.list(kColorChannel) = {color, color, color};
        body.Primitives.push_back(p);
    }
    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    const std::span<const math::TTriIndices> triangles = mesh.GetMesh()->triangles();
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_NE(triangles[1][0], triangles[0][0]);
    // A search structure that returns any match could give the second vertex here. Taking the
    // earliest one keeps the result equal to that of a plain scan.
    EXPECT_EQ(triangles[2][0], triangles[0][0]);
}

// The plain weld: each corner against every earlier vertex, from the first.
struct ScannedMesh {
    std::vector<TVec3f> positions, normals;
    std::vector<std::int32_t> corners;
};

// A slow reference for the weld that compares each corner with all vertices made so far. The
// search ends at the first match, so the numbering of the vertices is defined as well as their
// count. Position and normal are all that it compares, which suits the body built in the next
// test.
ScannedMesh scanWeld(const TBaseBody& body) {
    ScannedMesh m;
    for (std::int32_t prim = 0; prim < body.primitiveCount(); ++prim)
        for (std::int32_t j = 0; j < body.GetPrimitiveVerts(prim); ++j) {
            const TVec3f p = primitiveVert(body, prim, j), n = primitiveNormal(body, prim, j);
            std::int32_t found = -1;
            for (std::size_t v = 0; v < m.positions.size() && found < 0; ++v)
                if (math::veq(m.positions[v], p) && math::veq(m.normals[v], n))
                    found = static_cast<std::int32_t>(v);
            if (found < 0) {
                found = static_cast<std::int32_t>(m.positions.size());
                m.positions.push_back(p);
                m.normals.push_back(n);
            }
            m.corners.push_back(found);
        }
    return m;
}

TEST(BodyTriMeshTest, WeldingMatchesAScanOfAllEarlierVertices) {
    // Positions set in place (not quantised) a fraction of the tolerance around the faces of the
    // weld's grid cells, on both sides of zero, so that equal corners fall into neighbouring cells.
    std::mt19937 rng(11);
    // The fixed seed above makes the positions repeat from run to run. The base picks one of seven
    // multiples along x and y, and the normal one of two pool entries, so corners at equal places
    // can still be kept apart by their normals.
    std::uniform_int_distribution<int> base(-3, 3), normal(0, 1);
    std::uniform_real_distribution<float> jitter(-1.5f * math::kCompareTolerance,
                                                 1.5f * math::kCompareTolerance);
    auto nearFace = [&] {
        // Sixteen tolerances is the distance between cell faces, and the jitter reaches 1.5
        // tolerances to either side. Two points near the same face can thus compare equal although
        // they lie in different cells, which a search of a single cell would miss.
        return static_cast<float>(base(rng)) * 16 * math::kCompareTolerance + jitter(rng);
    };
    TBody body;
    body.NormsEnabled = true;
    body.NormIndex({0, 1, 0});
    body.NormIndex({0, 0, 1});
    Primitive p;
    p.Mode = kTriangles;
    for (std::int32_t k = 0; k < 3 * 400; ++k) {
        const TVec3f v{nearFace(), nearFace(), jitter(rng)};
        // Taken before VertIndex is called, this is the index that the new entry is about to get.
        p.VertIdx().push_back(body.GetVertNum());
        // The x of k differs on each pass, so that the pool adds an entry instead of returning an
        // existing one; SetVert then stores the exact position, which VertIndex would have
        // quantised.
        body.VertIndex({float(k), 0, 0});  // a new entry, overwritten in place
        body.SetVert(body.GetVertNum() - 1, v);
        p.list(kNormalChannel).push_back(normal(rng));
    }
    p.VertexCount = 3 * 400;
    body.Primitives.push_back(p);

    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    const ScannedMesh expected = scanWeld(body);
    ASSERT_EQ(meshVertices(mesh), static_cast<std::int32_t>(expected.positions.size()));
    EXPECT_LT(expected.positions.size(), 3u * 400u);  // the case welds something
    const std::span<const math::TTriIndices> triangles = mesh.GetMesh()->triangles();
    // None of the 400 triangles may have been dropped as degenerate, for the loop below matches
    // triangle t with the corners from 3 * t on.
    ASSERT_EQ(triangles.size(), 400u);
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_EQ(triangles[t][k], expected.corners[3 * t + k]) << "triangle " << t;
}

TEST(BodyTriMeshTest, PrimitivesAreTakenAsTrianglesWithoutDegenerateOnes) {
    TBody body;
    // The helper gives the primitives positions alone, so normals and texture sets are switched
    // off and the weld goes by position.
    body.NormsEnabled = body.TexCoordsEnabled = false;
    addPrimitive(body, kQuadStrip, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    addPrimitive(body, kLines, {{0, 0, 0}, {5, 5, 5}});
    addPrimitive(body, kTriangleFan, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 3, 0}});  // one degenerate
    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    ASSERT_EQ(mesh.GetTriListNum(), 3);
    // The strip of six vertices has two quads and so four triangles. The fan has two, of which the
    // one with the repeated point is dropped: five in all, with the lines giving none.
    EXPECT_EQ(mesh.GetMesh()->GetTriNum(), 5);
    // Last is one less than First in an empty list. The list is kept so that list numbers go on
    // matching primitive numbers.
    EXPECT_EQ(mesh.TriLists[1].First, 4);  // the lines: an empty list
    EXPECT_EQ(mesh.TriLists[1].Last, 3);
    EXPECT_EQ(mesh.TriLists[2].First, 4);
    EXPECT_EQ(mesh.TriLists[2].Last, 4);
    // The other fan corners lie on strip positions and reuse those vertices across primitives; the
    // far end of the line is not carried over.
    EXPECT_EQ(meshVertices(mesh), 7);  // six of the strip, (3, 3, 0) of the fan
    EXPECT_EQ(mesh.arrays.TexUnits, 0);
    EXPECT_TRUE(mesh.arrays.Normals.empty());
}

TEST(BodyTriMeshTest, ProgressIsReportedOncePerPrimitiveAndCleared) {
    TBody body;
    addPrimitive(body, kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    addPrimitive(body, kTriangles, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    std::vector<std::string> reports;
    // The hook is shared by all conversions and holds a reference to the local list, so it must be
    // taken out again before this test returns.
    mesh::setProgressHook(
        [&](std::int32_t min, std::int32_t max, std::int32_t position, std::string_view text) {
            reports.push_back(std::to_string(min) + " " + std::to_string(max) + " " +
                              std::to_string(position) + " " + std::string(text));
        });
    TTriMesh mesh;
    body.CopyToTriMesh(&mesh, false, false);
    mesh::setProgressHook({});
    // Each primitive reports its own index out of the total of 2, and a last report with zeros and
    // an empty text clears the display.
    EXPECT_EQ(reports, (std::vector<std::string>{"0 2 0 converting to trimesh...",
                                                 "0 2 1 converting to trimesh...", "0 0 0 "}));
}

// ---- the object around the geometry ------------------------------------------------------------

TEST(BodyTriMeshTest, TheMeshTakesTheObjectAndItsSkeleton) {
    TBox box(1, 1, 1);
    box.ShadowMode = 1;
    CreateJoints(box.skeleton(), 1);
    CreateJointData(box.skeleton(), 0, 0, 0, "root", -1, 0);
    TObj parent;
    parent.AddChild(&box);
    // Allocated with new because an object frees its children; the box and the mesh are locals and
    // have to be handled differently below.
    auto* child = new TObj;
    box.AddChild(child);

    TTriMesh mesh;
    box.CopyToTriMesh(&mesh, true, true);
    // The mesh takes the box's place in the tree: it hangs on the same parent, and the child moves
    // over to it instead of being shared, which would free it twice.
    EXPECT_EQ(mesh.GetParent(), &parent);
    EXPECT_EQ(mesh.GetChild(0), child);
    EXPECT_EQ(box.GetChildren(), 0);
    EXPECT_EQ(mesh.skeleton().jointCount(), 1);
    EXPECT_TRUE(mesh.GetMesh()->hasShadowInfo());
    // Both locals are taken off the parent before the scope ends, as the parent would otherwise
    // delete objects that live on the stack.
    parent.RemoveChild(&mesh);
    parent.RemoveChild(&box);
}

TEST(BodyTriMeshTest, ASkinMeshGetsOneUnattachedRecordPerVertex) {
    TBox box(2, 2, 2);
    TSkinMesh skin;
    box.CopyToSkinMesh(&skin, false, false);
    ASSERT_EQ(skin.SkinVerts.size(), 24u);
    for (std::size_t v = 0; v < skin.SkinVerts.size(); ++v) {
        // A joint of -1 marks a record that is attached to nothing; its position and normal are
        // copies of the mesh's own, in the same order.
        EXPECT_EQ(skin.SkinVerts.Joints[v], -1);
        EXPECT_TRUE(math::veq(skin.SkinVerts.Positions[v], skin.GetMesh()->vertices()[v]));
        EXPECT_TRUE(math::veq(skin.SkinVerts.Normals[v], skin.arrays.Normals[v]));
    }
    // Unattached records keep their places whatever the skeleton does.
    skin.GetMesh()->SetVert(0, 9, 9, 9);
    skin.skin();
    const TVec3f& first = skin.SkinVerts.Positions[0];
    EXPECT_VEC3_NEAR(skin.GetMesh()->vertices()[0], first.x, first.y, first.z, 0);
}

TEST(BodyTriMeshTest, GeneratingFreesTheMeshOnlyWhenAsked) {
    auto* mesh = new TTriMesh;
    TBox box(1, 1, 1);
    box.CopyToTriMesh(mesh, false, false);
    // Taken while the mesh is alive. The reference can be asked about the object after it is gone,
    // which the raw pointer does not allow.
    const core::ObjectRef kept = mesh->ref();
    TBody body;
    body.GenerateFromTriMesh(mesh, false);
    EXPECT_NE(core::liveObject(kept), nullptr);
    // The second call on the same body replaces its geometry, so 8 positions are expected below
    // and not more.
    body.GenerateFromTriMesh(mesh, true);
    EXPECT_EQ(core::liveObject(kept), nullptr);
    EXPECT_EQ(body.GetVertNum(), 8);

    // A mesh that holds the body as a child stays: freeing it would free the body.
    auto* holder = new TTriMesh;
    box.CopyToTriMesh(holder, false, false);
    auto* inner = new TBody;
    holder->AddChild(inner);
    const core::ObjectRef innerRef = inner->ref();
    // Asks for the mesh to be freed although it owns the very body that runs the method. The
    // request has to be passed over, or the body would be destroyed in the middle of its own call.
    inner->GenerateFromTriMesh(holder, true);
    ASSERT_NE(core::liveObject(innerRef), nullptr);
    EXPECT_EQ(inner->GetVertNum(), 8);
    // As the mesh was kept, the test deletes it, and the body goes with it as its child; deleting
    // inner separately would free it twice.
    delete holder;
    EXPECT_EQ(core::liveObject(innerRef), nullptr);
}

}  // namespace
}  // namespace kx::scene
