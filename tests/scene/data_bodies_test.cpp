// The bodies built from script data: planar outlines, polygons, extrusions and height fields.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "body_fixture.h"
#include "scene/extrusion.h"
#include "scene/height_field.h"
#include "scene/planar.h"
#include "scene/tga_image.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;

constexpr float kPi = 3.14159265f;

TEST(PlanarTest, TheModeFollowsThePointCount) {
    const struct {
        std::int32_t points, mode;
    } cases[] = {{0, kPolygon}, {1, kPoints}, {2, kLines}, {3, kTriangles}, {4, kQuads}, {6, kPolygon}};
    for (const auto& c : cases) {
        TPlanar planar(c.points);
        EXPECT_EQ(planar.GetPrimitives(), 0);            // nothing until generated
        for (std::int32_t k = 0; k < c.points + 2; ++k)  // the extra points are ignored
            planar.NextPoint(static_cast<float>(k), static_cast<float>(k % 2));
        planar.MakePlanarBody();
        // Even zero points give one primitive, a polygon with no vertices.
        ASSERT_EQ(planar.GetPrimitives(), 1);
        EXPECT_EQ(planar.GetPrimitiveMode(0), c.mode) << c.points;
        EXPECT_EQ(planar.GetPrimitiveVerts(0), c.points);
    }
    // Texture coordinates come from the outline's bounding box: x runs from 2 to 4 and y from 1 to
    // 3, so corner (4, 3) gets ((4 - 2) / 2, (3 - 1) / 2) = (1, 1) and corner (2, 1) gets s = 0.
    TPlanar square(4);
    for (const auto& p : {std::array<float, 2>{2, 1}, {4, 1}, {4, 3}, {2, 3}})
        square.NextPoint(p[0], p[1]);
    square.MakePlanarBody();
    EXPECT_VEC3_NEAR(primitiveNormal(square, 0, 0), 0, 0, -1, 0);
    EXPECT_EQ(primitiveTexCoord(square, 0, 2).s, 1);
    EXPECT_EQ(primitiveTexCoord(square, 0, 2).t, 1);
    EXPECT_EQ(primitiveTexCoord(square, 0, 0).s, 0);
    // A flat line of points: x spans the texture, t stays 0.
    TPlanar line(2);
    line.NextPoint(0, 5);
    line.NextPoint(2, 5);
    line.MakePlanarBody();
    EXPECT_EQ(primitiveTexCoord(line, 0, 1).s, 1);
    EXPECT_EQ(primitiveTexCoord(line, 0, 1).t, 0);
}

TEST(NGonTest, ClosedAndOpenPolygons) {
    TNGon triangle;
    EXPECT_EQ(triangle.GetName(), "NGon");
    ASSERT_EQ(triangle.GetPrimitiveMode(0), kTriangles);
    // Angles start at +Y and turn towards +X, so a corner is (sin, cos): 0 degrees gives (0, 1)
    // and 120 degrees gives (0.866, -0.5).
    EXPECT_VEC3_NEAR(primitiveVert(triangle, 0, 0), 0, 1, 0, 1e-6);
    EXPECT_VEC3_NEAR(primitiveVert(triangle, 0, 1), 0.866f, -0.5f, 0, 1e-3);
    EXPECT_VEC3_NEAR(primitiveVert(triangle, 0, 2), -0.866f, -0.5f, 0, 1e-3);

    TNGon arc(3, 0, 90, 1, 1, false);  // corners at 0, 45 and 90 degrees
    EXPECT_VEC3_NEAR(primitiveVert(arc, 0, 1), std::sin(kPi / 4), std::cos(kPi / 4), 0, 1e-3);
    EXPECT_VEC3_NEAR(primitiveVert(arc, 0, 2), 1, 0, 0, 1e-6);
    // With the last argument true, the partial arc gains a fourth vertex at the centre, so three
    // corners make a quad.
    arc.SetDimensions(3, 0, 90, 1, 1, true);
    EXPECT_EQ(arc.GetPrimitiveMode(0), kQuads);
    EXPECT_VEC3_NEAR(primitiveVert(arc, 0, 3), 0, 0, 0, 0);

    // The 330-degree sweep is divided by the four corners, not by the three gaps as in the arc
    // above, so corner 1 lies at 30 + 82.5 = 112.5 degrees and no corner falls on 360 itself.
    TNGon irregular(4, 30, 360, 2, 1, false);  // angles 30 + 330 i / 4, y scaled by 1/2
    EXPECT_EQ(irregular.GetPrimitiveMode(0), kQuads);
    const float angle = (30 + 330.0f / 4) * kPi / 180;
    EXPECT_VEC3_NEAR(primitiveVert(irregular, 0, 1), 2 * std::sin(angle), std::cos(angle), 0, 1e-3);
    // A single edge is raised to the minimum of two.
    irregular.SetDimensions(1, 0, 360, 1, 1, false);
    EXPECT_EQ(irregular.Edges, 2);
}

TEST(ExtrusionTest, StripsAlongThePathAndCaps) {
    TExtrusion tube(4, 3, true, true, true);
    EXPECT_EQ(tube.GetPrimitives(), 0);
    for (const auto& q : {std::array<float, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        tube.NextPoint1(q[0], q[1]);
    for (const float z : {5.0f, 6.0f, 8.0f})
        tube.NextPoint2(10, 0, z);
    tube.MakeExtrusionBody();
    // Three path points give two strips, and each cap adds one primitive. A strip pairs the four
    // profile points across two path points and repeats the first to close the profile: (4 + 1) *
    // 2 = 10 vertices.
    ASSERT_EQ(tube.GetPrimitives(), 2 + 2);
    EXPECT_EQ(tube.GetPrimitiveVerts(0), 10);
    // The first path point maps to the origin; the last pair repeats profile point 0 with s = 1.
    EXPECT_VEC3_NEAR(primitiveVert(tube, 0, 0), 0, 0, 0, 0);
    // Vertex 9 is the far end of the last strip: path z 8 minus the first path z 5 gives 3.
    EXPECT_VEC3_NEAR(primitiveVert(tube, 1, 9), 0, 0, 3, 0);
    EXPECT_EQ(primitiveTexCoord(tube, 1, 9).s, 1);
    EXPECT_EQ(primitiveTexCoord(tube, 1, 9).t, 1);
    // t counts path points rather than length: the middle point is 1 of 2 steps, giving 0.5,
    // although it lies only a third of the way from z = 5 to z = 8.
    EXPECT_FLOAT_EQ(primitiveTexCoord(tube, 0, 1).t, 0.5f);
    EXPECT_EQ(tube.GetPrimitiveMode(2), kPolygon);  // the top: profile points backwards at z = 3
    EXPECT_EQ(tube.GetPrimitiveVerts(2), 4);
    EXPECT_VEC3_NEAR(primitiveVert(tube, 2, 0), 0, 1, 3, 0);
    EXPECT_VEC3_NEAR(primitiveVert(tube, 3, 1), 1, 0, 0, 0);  // the bottom, forwards
    // The caps keep normals of their own across the plane; the walls are smoothed.
    EXPECT_NEAR(std::fabs(primitiveNormal(tube, 2, 0).z), 1, 1e-6);
    EXPECT_NEAR(std::fabs(primitiveNormal(tube, 3, 0).z), 1, 1e-6);
    EXPECT_NEAR(primitiveNormal(tube, 0, 2).z, 0, 1e-6);

    std::unique_ptr<TBody> clone(tube.Clone());
    EXPECT_TRUE(clone->IsSameAs(&tube, false));
}

TEST(ExtrusionTest, DegenerateListsLeaveUsableBodies) {
    TExtrusion point(1, 1, false, true, true);  // one path point: no strip and no caps
    point.MakeExtrusionBody();
    EXPECT_EQ(point.GetPrimitives(), 0);
    TExtrusion empty;
    empty.MakeExtrusionBody();
    EXPECT_EQ(empty.GetPrimitives(), 0);
    TExtrusion line(1, 2, false, false, false);  // one open profile point: s is 0, not undefined
    line.NextPoint2(0, 0, 0);
    line.NextPoint2(0, 0, 1);
    line.MakeExtrusionBody();
    ASSERT_EQ(line.GetPrimitives(), 1);
    EXPECT_EQ(primitiveTexCoord(line, 0, 1).s, 0);
    // The count field can be changed from outside, so building limits it to the stored points: one
    // profile point across two path points still gives 2 vertices.
    line.Points1 = 9;  // more than the list holds
    line.MakeExtrusionBody();
    EXPECT_EQ(line.GetPrimitiveVerts(0), 2);
}

TEST(HeightFieldTest, HeightsFromTexts) {
    THeightField field;
    field.SetDimensions(0, 1, 0, 1, 10, 0);
    // Zero steps in y are raised to one, which leaves a single strip.
    EXPECT_EQ(field.YSteps, 1);
    // The texts give the height, then red, green and blue, then s and t. Preparing them strips
    // spaces, raises letters to upper case and turns a decimal comma into a point. SIN takes
    // degrees, so X*360 makes one full wave over x from 0 to 1.
    field.SetFunctions("sin( x*360 )", "X", "Y", "0,5", "X*2", "Y");
    field.MakeHeightFieldBody();
    EXPECT_EQ(field.ZFunc, "SIN(X*360)");  // the prepared form reads back
    EXPECT_EQ(field.BFunc, "0.5");
    ASSERT_EQ(field.GetPrimitives(), 1);
    // Ten x steps have 11 columns, each with a vertex on the lower and the upper y edge, so 22.
    // Even indices lie on the lower edge and odd ones on the upper.
    ASSERT_EQ(field.GetPrimitiveVerts(0), 22);
    for (std::int32_t j = 0; j <= 10; ++j)
        EXPECT_NEAR(primitiveVert(field, 0, 2 * j).z, std::sin(2 * kPi * static_cast<float>(j) / 10), 1e-3)
            << j;
    // Vertex 6 is column 3, where x = 0.3, so X*2 gives s = 0.6.
    EXPECT_FLOAT_EQ(primitiveTexCoord(field, 0, 6).s, 0.6f);
    EXPECT_EQ(primitiveTexCoord(field, 0, 7).t, 1);
    EXPECT_VEC3_NEAR(primitiveNormal(field, 0, 3), 0, 1, 0, 0);  // no normal step
    EXPECT_EQ(field.ColorsEnabled, false);

    THeightField created(0, 2, 0, 2, 2, 2);  // empty texts: every value is 1
    created.MakeHeightFieldBody();
    EXPECT_EQ(primitiveVert(created, 1, 5).z, 1);
}

// Builds an image in memory: an 18-byte header with width and height stored low byte first, the id
// field, then the pixel bytes. pixelBytes is independent of the stated size, so that a test can
// make the data too short. Blue is the pixel's running index modulo 256, which equals the column
// only in the first row.
std::string tga(std::uint8_t type, std::uint8_t depth, std::uint16_t width, std::uint16_t height,
                std::size_t pixelBytes, std::uint8_t idLength = 0) {
    std::string bytes(18, '\0');
    bytes[0] = static_cast<char>(idLength);
    bytes[2] = static_cast<char>(type);
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    bytes += std::string(idLength, 'i');
    for (std::size_t k = 0; k < pixelBytes; ++k)
        bytes += static_cast<char>(k % 4 == 0 ? (k / 4) % 256 : (k % 4 == 2 ? 200 : 255));  // B = column
    return bytes;
}

TEST(HeightFieldTest, TgaImagesAreCheckedAgainstTheirLength) {
    // The three id bytes lie between header and pixels. Unless they are skipped, the channels read
    // below would be shifted.
    const auto image = decodeTga(tga(2, 32, 2, 1, 8, 3));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->texel(1, 0)[0], 200);           // red, from the third byte
    EXPECT_EQ(image->texel(1, 0)[2], 1);             // blue, from the first
    // 2 * 2 pixels of 4 bytes need 16 bytes, one more than given.
    EXPECT_FALSE(decodeTga(tga(2, 32, 2, 2, 15)));   // short
    EXPECT_FALSE(decodeTga(tga(10, 32, 2, 2, 16)));  // compressed
    EXPECT_FALSE(decodeTga(tga(2, 24, 2, 2, 12)));
    // The length fits a width of zero, so the size itself has to be rejected.
    EXPECT_FALSE(decodeTga(tga(2, 32, 0, 2, 0)));
    EXPECT_FALSE(decodeTga(""));
    const auto missing = loadTga("no/such/height.tga", core::AssetReader());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->width, 16);
    EXPECT_EQ(missing->texel(15, 15)[3], 0xFF);
}

TEST(HeightFieldTest, HeightsFromAnImage) {
    THeightField field;
    field.SetDimensions(0, 1, 0, 1, 10, 1);
    field.image = decodeTga(tga(2, 32, 16, 16, 16 * 16 * 4));
    ASSERT_TRUE(field.image.has_value());
    field.SetFunctions("0", "0", "0", "255", "", "");  // height = the blue byte
    field.MakeHeightFieldBody();
    // Columns (j * 16) div 11.
    const std::int32_t columns[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
    for (std::int32_t j = 0; j <= 10; ++j)
        EXPECT_FLOAT_EQ(primitiveVert(field, 0, 2 * j).z, static_cast<float>(columns[j])) << j;
    TColor4f colour;
    field.ColorsEnabled = true;
    field.MakeHeightFieldBody();
    field.GetPrimitiveColor(0, 0, colour);
    // The red text is "0", yet the colour is 200 / 255: with an image loaded, vertex colours come
    // from the texel and the colour texts only weight the height.
    EXPECT_NEAR(colour.r, 200.0f / 255, 1e-3);
    EXPECT_EQ(primitiveTexCoord(field, 0, 3).t, 1);

    field.LoadImage("no/such/height.tga", core::AssetReader());  // white
    field.SetFunctions("1", "1", "1", "1", "", "");
    field.MakeHeightFieldBody();
    // Each of the four height terms is 1 on a white texel, and they add up to 4.
    EXPECT_EQ(primitiveVert(field, 0, 0).z, 4);
}

}  // namespace
}  // namespace kx::scene
