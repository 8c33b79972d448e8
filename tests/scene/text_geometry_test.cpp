// 3D text geometry from a pinned font file (DejaVu Sans of fonts-dejavu-core): glyph counts,
// the extrusion's depth, advances along the pen, windings of faces and walls, and the styles.
#include "scene/text_geometry.h"

#include "scene/font_face.h"
#include "scene/poly_lists.h"

#include "render/gl/gl_entry_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace kx::scene {
namespace {

using math::TVec3f;

// Checks the glyph geometry that buildTextGlyphs makes from a pinned font, then its transfer into
// TPolyLists and the choice of a font file through fontconfig. The geometry tests vary one or more
// fields of pinned() and measure the resulting polygons with rangeOf, polygonOf and faceAreas,
// mostly against the advances below. Their fixture resolves the GL entry points first, because
// building solid glyphs needs the GLU tessellator. The fontconfig test needs no tessellator and so
// does without the fixture.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// DejaVu Sans advances in its 2048 units per em.
constexpr float kAdvanceQ = 1612.f / 2048, kAdvanceU = 1298.f / 2048, kAdvanceI = 569.f / 2048,
                kAdvanceM = 1995.f / 2048, kAdvanceSpace = 651.f / 2048;

class TextGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        // The tessellator needs GLU only, not a context.
        render::gl::resolveEntryPoints(nullptr);
        // A fatal failure here keeps the test body from running, so a missing GLU shows up as this
        // one message and not as odd geometry later.
        ASSERT_TRUE(render::gl::isResolved("gluNewTess"));
    }
    void TearDown() override { render::gl::clearEntryPoints(); }

    // Naming the font by its file path keeps the face fixed, so the advance constants hold. The
    // other parameters stay at their defaults, among them the extrusion of 0.3 that the first test
    // expects.
    static TextParameters pinned() {
        TextParameters p;
        p.font = kDejaVuSans;
        return p;
    }
};

// Starts inverted, so the first value added sets both ends. With nothing added, low stays above
// high.
struct Range {
    float low = INFINITY, high = -INFINITY;
    void add(float v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// The member pointer picks the axis, so one loop serves x, y and z. Glyphs without polygons, such
// as a space, leave the range untouched.
Range rangeOf(const std::vector<TextGlyph>& glyphs, float TVec3f::*axis) {
    Range range;
    for (const TextGlyph& g : glyphs)
        for (const TextPolygon& p : g.polygons)
            for (const TVec3f& v : p.positions) range.add(v.*axis);
    return range;
}

// Gives the first polygon of that mode, or null. The pointer refers into the glyph, which must
// outlive it.
const TextPolygon* polygonOf(const TextGlyph& glyph, std::int32_t mode) {
    for (const TextPolygon& p : glyph.polygons)
        if (p.mode == mode) return &p;
    return nullptr;
}

// Twice the signed area of the triangle in the xy plane: positive when counter-clockwise from +z.
float signedArea(const TVec3f& a, const TVec3f& b, const TVec3f& c) {
    // For (0,0), (1,0), (0,1) this is 1 * 1 - 0 * 0 = 1; with the last two corners swapped it is
    // -1.
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// The sign of each sum tells the winding of that side, so the areas must not be made absolute.
struct FaceAreas {
    float front = 0, back = 0;  // signed, summed
    int frontCount = 0, backCount = 0;
};

// A triangle is a front one when all its corners lie exactly at z 0; the rest count as back. With
// no extrusion everything therefore counts as front. A glyph without triangles gives zeros.
FaceAreas faceAreas(const TextGlyph& glyph) {
    FaceAreas areas;
    const TextPolygon* triangles = polygonOf(glyph, kModeTriangles);
    for (std::size_t i = 0; triangles && i + 2 < triangles->positions.size(); i += 3) {
        const TVec3f* t = &triangles->positions[i];
        const float area = signedArea(t[0], t[1], t[2]) / 2;
        if (t[0].z == 0 && t[1].z == 0 && t[2].z == 0) {
            areas.front += area;
            ++areas.frontCount;
        } else {
            areas.back += area;
            ++areas.backCount;
        }
    }
    return areas;
}

TEST_F(TextGeometryTest, StandardTextGivesFiveSolidGlyphsFromZeroBackToTheExtrusion) {
    const auto glyphs = buildTextGlyphs(pinned(), "Quilm");
    ASSERT_EQ(glyphs.size(), 5u);
    for (const TextGlyph& g : glyphs) {
        ASSERT_EQ(g.polygons.size(), 2u);
        EXPECT_EQ(g.polygons[0].mode, kModeTriangles);
        EXPECT_EQ(g.polygons[1].mode, kModeQuads);
        EXPECT_EQ(g.polygons[1].positions.size() % 4, 0u);
        const FaceAreas areas = faceAreas(g);
        EXPECT_EQ(areas.frontCount, areas.backCount);
        EXPECT_GT(areas.front, 0.01f);                  // counter-clockwise from the front
        EXPECT_NEAR(areas.back, -areas.front, 1e-5f);   // the same shape, wound the other way
    }
    const Range z = rangeOf(glyphs, &TVec3f::z);
    EXPECT_FLOAT_EQ(z.low, -0.3f);
    EXPECT_FLOAT_EQ(z.high, 0.0f);
    EXPECT_EQ(polygonOf(glyphs[0], kModeLines), nullptr);
}

TEST_F(TextGeometryTest, GlyphsSitAtThePenBeforeTheirAdvance) {
    struct Case {
        const char* text;
        std::vector<float> increments;
    };
    // An empty text gives no glyph at all, whereas a space gives a glyph with an advance but no
    // polygons.
    for (const Case& c : {Case{"Qu", {kAdvanceQ, kAdvanceU}}, Case{"i i", {kAdvanceI, kAdvanceSpace, kAdvanceI}},
                          Case{"m", {kAdvanceM}}, Case{"", {}}}) {
        const auto glyphs = buildTextGlyphs(pinned(), c.text);
        ASSERT_EQ(glyphs.size(), c.increments.size()) << c.text;
        // Follows the expected pen, not the one built: in "Qu" it stands at 1612 / 2048 = 0.787
        // for the u, whose ink must then begin between 0.787 and 0.937.
        float pen = 0;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_NEAR(glyphs[i].cellIncrement.x, c.increments[i], 1e-6f) << c.text << " " << i;
            EXPECT_EQ(glyphs[i].cellIncrement.y, 0.0f);
            if (glyphs[i].polygons.empty()) {
                EXPECT_EQ(c.text[i], ' ');
            } else {  // the ink starts at the pen plus the glyph's small left bearing
                const Range x = rangeOf({glyphs[i]}, &TVec3f::x);
                EXPECT_GT(x.low, pen) << c.text << " " << i;
                EXPECT_LT(x.low, pen + 0.15f) << c.text << " " << i;
                EXPECT_LT(x.high, pen + c.increments[i]) << c.text << " " << i;
            }
            pen += c.increments[i];
        }
    }
}

TEST_F(TextGeometryTest, FrontFacesCoverTheLetterAndTheWallsFaceOutwards) {
    // 'o' has a hole: its front area is the ring; 'l' is a plain bar of DejaVu's stem width.
    const auto o = buildTextGlyphs(pinned(), "o");
    const auto l = buildTextGlyphs(pinned(), "l");
    const Range lx = rangeOf(l, &TVec3f::x), ly = rangeOf(l, &TVec3f::y);
    // The bar is a plain rectangle, so its front area has to equal its bounding box. Overlapping
    // or missing triangles would show as a difference.
    EXPECT_NEAR(faceAreas(l[0]).front, (lx.high - lx.low) * (ly.high - ly.low), 1e-5f);
    const Range ox = rangeOf(o, &TVec3f::x);
    // The disc is taken from the width of the letter alone, so the bounds below are loose: they
    // only tell a ring from a filled or nearly empty shape.
    const float outerDisc = std::numbers::pi_v<float> * std::pow((ox.high - ox.low) / 2, 2.f);
    EXPECT_LT(faceAreas(o[0]).front, 0.6f * outerDisc);
    EXPECT_GT(faceAreas(o[0]).front, 0.3f * outerDisc);
    // Every wall of 'l' faces away from the bar's centre line.
    const TextPolygon& walls = *polygonOf(l[0], kModeQuads);
    const float cx = (lx.low + lx.high) / 2, cy = (ly.low + ly.high) / 2;
    // Four corners make one wall. The cross product of the edge a-b and the diagonal a-c gives its
    // normal, and the middle of that diagonal is the middle of the wall. Seen from the centre, the
    // two must point the same way. This works because the bar is convex; the inner walls of a
    // letter with a hole would face the centre.
    for (std::size_t i = 0; i < walls.positions.size(); i += 4) {
        const TVec3f& a = walls.positions[i];
        const TVec3f& b = walls.positions[i + 1];
        const TVec3f& c = walls.positions[i + 2];
        const TVec3f u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        const float nx = u.y * v.z - u.z * v.y, ny = u.z * v.x - u.x * v.z;
        const float mx = (a.x + c.x) / 2 - cx, my = (a.y + c.y) / 2 - cy;
        EXPECT_GT(nx * mx + ny * my, 0.0f) << "wall " << i / 4;
    }
}

TEST_F(TextGeometryTest, LinesAreOutlinesAtTheFrontOnly) {
    TextParameters p = pinned();
    p.lines = true;
    const auto glyphs = buildTextGlyphs(p, "Quilm");
    ASSERT_EQ(glyphs.size(), 5u);
    for (const TextGlyph& g : glyphs) {
        ASSERT_EQ(g.polygons.size(), 1u);
        EXPECT_EQ(g.polygons[0].mode, kModeLines);
        // Separate segments, not a strip: each one brings both its end points.
        EXPECT_EQ(g.polygons[0].positions.size() % 2, 0u);
    }
    const Range z = rangeOf(glyphs, &TVec3f::z);
    EXPECT_EQ(z.low, 0.0f);
    EXPECT_EQ(z.high, 0.0f);
}

TEST_F(TextGeometryTest, ExtrusionDeviationAndAnglesShapeTheGlyphs) {
    const auto plain = buildTextGlyphs(pinned(), "O");
    TextParameters deep = pinned();
    deep.extrusion = 8;  // far beyond any capture volume: nothing is cut off
    const auto deepGlyphs = buildTextGlyphs(deep, "O");
    EXPECT_FLOAT_EQ(rangeOf(deepGlyphs, &TVec3f::z).low, -8.0f);
    // Depth only moves the back; the faces keep the same number of corners.
    EXPECT_EQ(deepGlyphs[0].polygons[0].positions.size(), plain[0].polygons[0].positions.size());
    TextParameters flat = pinned();
    flat.extrusion = 0;
    const auto flatGlyphs = buildTextGlyphs(flat, "O");
    // Without depth there are no walls and no back, only the front triangles.
    ASSERT_EQ(flatGlyphs[0].polygons.size(), 1u);
    EXPECT_EQ(faceAreas(flatGlyphs[0]).backCount, 0);
    TextParameters fine = pinned();
    // The deviation bounds how far a chord may stray from the curve, so a smaller one gives more
    // chords and with them more walls.
    fine.deviation = 0.001f;
    EXPECT_GT(buildTextGlyphs(fine, "O")[0].polygons[1].positions.size(),
              2 * plain[0].polygons[1].positions.size());
    fine.deviation = 0;  // still a bounded number of chords
    // The bound comes to 32768 positions, or 8192 walls. It guards against endless subdivision
    // when no deviation is allowed.
    EXPECT_LT(buildTextGlyphs(fine, "O")[0].polygons[1].positions.size(), 4u * 4u * 256u * 8u);

    TextParameters turned = pinned();
    // Turns the writing direction to +y, so the advance of 569 / 2048 = 0.278 moves from x to y
    // and the second l starts above that height.
    turned.escapement = 90;
    const auto up = buildTextGlyphs(turned, "ll");
    EXPECT_NEAR(up[0].cellIncrement.x, 0, 1e-6f);
    EXPECT_NEAR(up[0].cellIncrement.y, kAdvanceI, 1e-6f);
    const Range x = rangeOf({up[0]}, &TVec3f::x), y = rangeOf({up[1]}, &TVec3f::y);
    EXPECT_LT(x.high, 1e-6f);  // an upright 'l' turned a quarter left lies on the -x side
    EXPECT_GT(y.low, kAdvanceI);
}

TEST_F(TextGeometryTest, BoldItalicAndBarsAreAddedWhenTheFaceLacksThem) {
    TextParameters bold = pinned();
    // The pinned file is the regular face, so the heavier stem has to come from the geometry. The
    // advance grows along with it.
    bold.weight = 70;
    const auto thick = buildTextGlyphs(bold, "l");
    const auto thin = buildTextGlyphs(pinned(), "l");
    EXPECT_GT(faceAreas(thick[0]).front, 1.2f * faceAreas(thin[0]).front);
    EXPECT_GT(thick[0].cellIncrement.x, thin[0].cellIncrement.x);
    TextParameters italic = pinned();
    italic.italic = true;
    const Range slanted = rangeOf(buildTextGlyphs(italic, "l"), &TVec3f::x);
    EXPECT_GT(slanted.high, rangeOf(thin, &TVec3f::x).high + 0.1f);
    TextParameters bars = pinned();
    bars.underline = true;
    bars.strikeout = true;
    // A space has no ink of its own, so what is measured here is the bars alone. They run from the
    // pen over the whole advance, 651 / 2048 = 0.318, which lets the bars of neighbouring
    // characters join.
    const auto space = buildTextGlyphs(bars, " ");
    ASSERT_FALSE(space[0].polygons.empty());
    const Range sx = rangeOf(space, &TVec3f::x), sy = rangeOf(space, &TVec3f::y);
    EXPECT_NEAR(sx.low, 0, 1e-6f);
    EXPECT_NEAR(sx.high, kAdvanceSpace, 1e-6f);
    EXPECT_LT(sy.low, 0.0f);   // the underline below the base line
    EXPECT_GT(sy.high, 0.2f);  // the strike-out bar near mid height
}

TEST_F(TextGeometryTest, PolyListsGetEveryPolygonOfEveryGlyphWithCapturedVertexRecords) {
    const auto glyphs = buildTextGlyphs(pinned(), "Qu il");
    TPolyLists lists;
    appendTextPolygons(glyphs, lists);
    ASSERT_EQ(lists.polyCount(), 8);  // two per letter, none for the space
    // Runs on across the glyphs, so the lists must keep the order of glyphs and of the polygons
    // within them.
    std::size_t polygon = 0;
    for (const TextGlyph& glyph : glyphs) {
        for (const TextPolygon& p : glyph.polygons) {
            const Polygon& added = lists.Polys[polygon++];
            EXPECT_EQ(added.Mode, p.mode);
            ASSERT_EQ(added.Vertices.size(), p.positions.size());
            const PolyVertex& v = added.Vertices.back();
            EXPECT_EQ(v.Position.x, p.positions.back().x);
            // Holds for walls and back faces too: the record carries a constant normal here, not
            // the one of the surface.
            EXPECT_EQ(v.Normal.z, 1.0f);
            EXPECT_EQ(v.Color.a, 1.0f);
            EXPECT_EQ(v.TexCoord.q, 1.0f);
            EXPECT_EQ(v.TexCoord.s, 0.0f);
        }
    }
}

TEST(TextFaceTest, WeightAndItalicChooseTheFaceThroughFontconfig) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    struct Case {
        std::int32_t weight;
        bool italic;
        const char* file;
    };
    // The weights are on fontconfig's caller side in hundreds, as requestedWeight returns them; 0
    // ends up at the regular face.
    for (const Case& c : {Case{0, false, "DejaVuSans.ttf"}, Case{700, false, "DejaVuSans-Bold.ttf"},
                          Case{400, true, "DejaVuSans-Oblique.ttf"}, Case{700, true, "DejaVuSans-BoldOblique.ttf"}}) {
        const auto file = findFontFile({"DejaVu Sans", c.weight, c.italic});
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(std::filesystem::path(file->path).filename(), c.file) << c.weight << " " << c.italic;
    }
    EXPECT_EQ(requestedWeight(70), 700);
    EXPECT_EQ(requestedWeight(40.05f), 400);  // 400.5 rounds to even
    EXPECT_EQ(roundedAngle(90), 90.0);
    EXPECT_EQ(roundedAngle(0.25f), 0.2);      // 2.5 tenths round to even
}

}  // namespace
}  // namespace kx::scene
