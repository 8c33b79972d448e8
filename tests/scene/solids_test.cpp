/*
 * Checks the solid bodies in two ways. A table drives every kind of solid through construction,
 * primitive layout, mesh building and cloning, with edge cases such as zero steps or missing
 * points. The remaining tests sample single vertices, normals and texture coordinates at places
 * where the right answer follows from the geometry. They address primitives by index, so they
 * depend on the order in which each solid emits its walls, cuts and caps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "mesh/mesh.h"
#include "scene/solid_box.h"
#include "scene/solid_cone.h"
#include "scene/solid_gear.h"
#include "scene/solid_hedron.h"
#include "scene/solid_pipe.h"
#include "scene/solid_plane.h"
#include "scene/solid_rotation.h"
#include "scene/solid_sphere.h"
#include "scene/solid_toroid.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;

struct Shape {
    std::int32_t mode, vertices, count;  // `count` primitives of that mode and size
};

// One row of the table: how to build a solid, and what its name, identity, primitives and
// collision mesh must then be.
struct SolidCase {
    const char* what;
    // Returns a new body that the caller owns; the loop puts it into a unique_ptr at once.
    std::function<TBody*()> make;
    const char* name;
    std::int32_t identity;
    // A quad strip around n steps has 2 * (n + 1) vertices, as the first pair is repeated to close
    // it: 10 steps give 22. A cap fan has n + 2, its centre included.
    std::vector<Shape> shapes;  // in primitive order
    // For the standard sphere, 5 bands of 20 triangles make 100. The first and last band each lose
    // 10 that collapse at a pole, which leaves 80.
    std::int32_t triangles;     // of the collision mesh, degenerate ones (at poles and axes) removed
};

// Builds a rotation body from a profile whose radius grows by 0.1 for each unit of height, in 8
// steps around the axis. All points must be added before MakeRotationBody, which turns them into
// points - 1 bands; one point therefore gives no primitives.
std::unique_ptr<TRotation> vase(std::int32_t points) {
    auto r = std::make_unique<TRotation>(points, 0, 360, 1, 8, false, false, false);
    for (std::int32_t i = 0; i < points; ++i)
        r->NextPoint(1 + 0.1f * static_cast<float>(i), static_cast<float>(i));
    r->MakeRotationBody();
    return r;
}

// Primitive counts and sizes of every solid for its edge cases.
TEST(SolidsTest, PrimitiveShapes) {
    // Several rows pin down how odd arguments are adjusted. The sphere with -6 and 0 steps is
    // built with 6 and 1, the toroid asked for 2 slices gets 3, and the gear of no teeth has the
    // layout of one tooth. In the pipe with disc caps the inner radius is 0, so the 16 triangles
    // of its inner wall collapse onto the axis. The outer wall gives 16, the two fans 8 and the
    // two cuts 8, hence 32.
    const SolidCase cases[] = {
        {"standard sphere",
         [] { return new TSphere(); },
         "Sphere",
         kSphereIdentity,
         {{kQuadStrip, 22, 5}},
         80},
        {"closed full sphere",
         [] { return new TSphere(1, 0, 360, 0, 180, 1, 1, 10, 5, true, false, false); },
         "Sphere",
         kSphereIdentity,
         {{kQuadStrip, 22, 5}, {kQuadStrip, 12, 2}},
         96},
        {"capped hemisphere",
         [] { return new TSphere(2, 0, 180, 30, 90, 1, 1, -6, 0, false, true, true); },
         "Sphere",
         kSphereIdentity,
         {{kQuadStrip, 14, 1}, {kTriangleFan, 8, 2}},
         24},
        {"box", [] { return new TBox(); }, "Box", kBoxIdentity, {{kQuads, 24, 1}}, 12},
        {"standard cone", [] { return new TCone(); }, "Cone", kConeIdentity, {{kQuadStrip, 22, 5}}, 100},
        {"rotation without points", [] { return new TRotation(); }, "RotationBody", kRotationIdentity, {}, 0},
        {"rotation of one point", [] { return vase(1).release(); }, "RotationBody", kRotationIdentity, {}, 0},
        {"rotation of three points",
         [] { return vase(3).release(); },
         "RotationBody",
         kRotationIdentity,
         {{kQuadStrip, 18, 2}},
         32},
        {"tetrahedron",
         [] { return new THedron(); },
         "Tetrahedron",
         kHedronIdentity,
         {{kTriangles, 12, 1}},
         4},
        {"octahedron",
         [] { return new THedron(1, 8); },
         "Octahedron",
         kHedronIdentity,
         {{kTriangles, 24, 1}},
         8},
        {"dodecahedron",
         [] { return new THedron(1, 12); },
         "Dodecahedron",
         kHedronIdentity,
         {{kPolygon, 5, 12}},
         36},
        {"icosahedron",
         [] { return new THedron(1, 20); },
         "Icosahedron",
         kHedronIdentity,
         {{kTriangles, 60, 1}},
         20},
        {"hedron of 6 faces", [] { return new THedron(1, 6); }, "NewList", kHedronIdentity, {}, 0},
        {"standard toroid",
         [] { return new TToroid(); },
         "Toroid",
         kToroidIdentity,
         {{kQuadStrip, 42, 10}},
         400},
        {"toroid of few slices, closed",
         [] { return new TToroid(0.5f, 1, 0, 90, 1, 1, 2, 4, true, true); },
         "Toroid",
         kToroidIdentity,
         {{kQuadStrip, 10, 3}, {kTriangleFan, 5, 2}},
         30},
        {"standard pipe", [] { return new TPipe(); }, "Pipe", kPipeIdentity, {{kQuadStrip, 42, 10}}, 400},
        {"pipe with disc caps and closed walls",
         [] { return new TPipe(0, 1, 0, 1, 1, 0, 90, 1, 1, 4, 2, true, true, true, true); },
         "Pipe",
         kPipeIdentity,
         {{kQuadStrip, 10, 4}, {kTriangleFan, 6, 2}, {kQuadStrip, 6, 2}},
         32},
        {"pipe with ring caps",
         [] { return new TPipe(0.5f, 1, 0.1f, 1, 1, 0, 360, 1, 1, 4, 2, true, true, false, false); },
         "Pipe",
         kPipeIdentity,
         {{kQuadStrip, 10, 6}},
         48},
        {"plane", [] { return new TPlane(); }, "Plane", kPlaneIdentity, {{kQuads, 4, 1}}, 2},
        {"standard gear",
         [] { return new TGear(); },
         "Gear",
         kGearIdentity,
         {{kQuadStrip, 68, 1},
          {kQuads, 64, 1},
          {kQuadStrip, 68, 1},
          {kQuads, 64, 1},
          {kQuadStrip, 130, 1},
          {kQuadStrip, 68, 1}},
         390},
        {"gear of no teeth",
         [] { return new TGear(0, 360, 0.6f, 1, 0.3f, 0.2f, 0); },
         "Gear",
         kGearIdentity,
         {{kQuadStrip, 8, 1},
          {kQuads, 4, 1},
          {kQuadStrip, 8, 1},
          {kQuads, 4, 1},
          {kQuadStrip, 10, 1},
          {kQuadStrip, 8, 1}},
         30},
    };
    for (const SolidCase& c : cases) {
        std::unique_ptr<TBody> body(c.make());
        EXPECT_EQ(body->GetName(), c.name) << c.what;
        EXPECT_EQ(body->GetIdentity(), c.identity) << c.what;
        // Runs on across all shape groups, so after the loops it equals the number of primitives
        // expected.
        std::int32_t prim = 0;
        for (const Shape& s : c.shapes) {
            for (std::int32_t k = 0; k < s.count; ++k, ++prim) {
                EXPECT_EQ(body->GetPrimitiveMode(prim), s.mode) << c.what << " primitive " << prim;
                EXPECT_EQ(body->GetPrimitiveVerts(prim), s.vertices) << c.what << " primitive " << prim;
            }
        }
        // Catches surplus primitives after the listed ones, and is the whole layout check for rows
        // with no shapes.
        EXPECT_EQ(body->GetPrimitives(), prim) << c.what;
        // Every solid stays usable: bounds, mesh, comparison with its clone.
        body->BuildMesh();
        EXPECT_EQ(body->GetMesh()->GetTriNum(), c.triangles) << c.what;
        // Dropping degenerate triangles must not drop vertices: the mesh keeps as many as the body
        // has.
        EXPECT_EQ(body->GetMesh()->GetVertNum(), body->GetVertNum()) << c.what;
        // Clone hands over a new body that the caller must delete.
        std::unique_ptr<TBody> clone(body->Clone());
        EXPECT_TRUE(clone->IsSameAs(body.get(), false)) << c.what;
        EXPECT_EQ(clone->GetIdentity(), c.identity) << c.what;
    }
}

TEST(SolidsTest, SphereSamples) {
    TSphere sphere;
    // The last ring lies exactly on the axis although sin 180 is not 0 in float32.
    for (std::int32_t j = 1; j < 22; j += 2)
        EXPECT_VEC3_NEAR(primitiveVert(sphere, 4, j), 0, 0, -1, 0);
    EXPECT_EQ(sphere.Max.z, 1);
    EXPECT_NEAR(sphere.BRad, 1, 1e-3);

    // Super-ellipsoid of exponents 0: every coordinate is 0 or +-Rad; normals recomputed.
    TSphere cube(2, 0, 360, 0, 180, 0, 0, 4, 4, false, false, false);
    // A signed power with exponent 0 is 0 or +-1, and times the radius 2 that is exactly 0 or +-2,
    // so no tolerance is needed.
    for (std::int32_t prim = 0; prim < cube.GetPrimitives(); ++prim) {
        for (std::int32_t j = 0; j < cube.GetPrimitiveVerts(prim); ++j) {
            const TVec3f v = primitiveVert(cube, prim, j);
            for (const float c : {v.x, v.y, v.z})
                EXPECT_TRUE(c == 0 || std::fabs(c) == 2) << c;
        }
    }
    // The cut strips of a full sweep lie on the plane through the axis and longitude 0 (x = 0).
    TSphere closed(1, 0, 360, 0, 180, 1, 1, 10, 5, true, false, false);
    // Primitives 0 to 4 are the bands, so 5 is the first cut strip, with 2 * (5 + 1) = 12
    // vertices. The tolerance allows for the sine of 360 degrees not being exactly 0.
    for (std::int32_t j = 0; j < 12; ++j)
        EXPECT_NEAR(primitiveVert(closed, 5, j).x, 0, 1e-6);
}

TEST(SolidsTest, BoxFacesAndMirroring) {
    TBox box;
    box.SetDimensions(-2, 1, 1);  // the same as 2
    EXPECT_EQ(box.Length, 2);
    // The box is centred on the origin, so sizes 2, 1, 1 put its corners at +-1, +-0.5, +-0.5.
    EXPECT_VEC3_NEAR(primitiveVert(box, 0, 0), -1, -0.5f, -0.5f, 0);
    EXPECT_VEC3_NEAR(primitiveNormal(box, 0, 0), 0, 0, -1, 0);
    // Each face takes 4 of the 24 vertices, so vertex 12 opens the fourth face and vertex 14 is
    // the corner opposite to it.
    EXPECT_VEC3_NEAR(primitiveNormal(box, 0, 12), 1, 0, 0, 0);  // the face x = +L
    EXPECT_VEC3_NEAR(primitiveVert(box, 0, 12), 1, -0.5f, -0.5f, 0);
    EXPECT_EQ(primitiveTexCoord(box, 0, 14).s, 1);
    EXPECT_EQ(primitiveTexCoord(box, 0, 14).t, 1);
    // SetDimensions drops the sign, but a direct write to Length keeps it and needs MakeBoxBody to
    // rebuild the vertices. The fourth face then lies at x = -2 / 2 = -1.
    box.Length = -2;  // through the property: mirrored, normals as listed
    box.MakeBoxBody();
    EXPECT_VEC3_NEAR(primitiveVert(box, 0, 12), -1, -0.5f, -0.5f, 0);
    EXPECT_VEC3_NEAR(primitiveNormal(box, 0, 12), 1, 0, 0, 0);
}

TEST(SolidsTest, ConeToroidPipePlaneSamples) {
    TCone cone(1, 0, 2, 0, 360, 1, 8, 2, false, false, true);
    // The two bands are primitives 0 and 1, which makes the base cap primitive 2.
    EXPECT_VEC3_NEAR(primitiveVert(cone, 0, 0), 0, 0, 2, 0);  // ring 0 is the apex
    EXPECT_EQ(primitiveVert(cone, 2, 0).z, 0);                // the base cap's centre
    EXPECT_VEC3_NEAR(primitiveNormal(cone, 2, 3), 0, 0, -1, 1e-6);

    TToroid torus;
    // Centre-line radius 0.95, tube radius 0.1.
    for (std::int32_t j = 0; j < torus.GetPrimitiveVerts(0); ++j) {
        // The first hypot gives the distance from the Z axis. Less 0.95 it is the radial offset
        // from the centre circle, and combined with z it is the distance to the tube's centre
        // line.
        const TVec3f v = primitiveVert(torus, 0, j);
        const float fromLine = std::hypot(std::hypot(v.x, v.y) - 0.95f, v.z);
        EXPECT_NEAR(fromLine, 0.1f, 2e-3);
    }

    TPipe fan(0.5f, 1, 0, 1, 1, 0, 360, 1, 1, 8, 1, true, false, false, false);
    // With one stack, the outer wall is primitive 0 and the inner wall 1, so the cap is 2. The
    // third argument is the inner radius of the cap: 0 gives a fan around a centre point, 0.1 a
    // strip between two circles.
    EXPECT_EQ(fan.GetPrimitiveMode(2), kTriangleFan);
    EXPECT_VEC3_NEAR(primitiveVert(fan, 2, 0), 0, 0, 1, 0);
    EXPECT_EQ(fan.GetPrimitiveVerts(2), 10);
    TPipe ring(0.5f, 1, 0.1f, 1, 1, 0, 360, 1, 1, 8, 1, true, false, false, false);
    EXPECT_EQ(ring.GetPrimitiveMode(2), kQuadStrip);
    EXPECT_EQ(ring.GetPrimitiveVerts(2), 18);
    // The strip alternates between the cap's own inner edge at 0.1, not the wall's 0.5, and the
    // outer radius 1.
    EXPECT_NEAR(std::hypot(primitiveVert(ring, 2, 0).x, primitiveVert(ring, 2, 0).y), 0.1f, 1e-6);
    EXPECT_NEAR(std::hypot(primitiveVert(ring, 2, 1).x, primitiveVert(ring, 2, 1).y), 1, 1e-6);
    // The inner wall faces the axis.
    const TVec3f inner = primitiveVert(ring, 1, 0), innerNormal = primitiveNormal(ring, 1, 0);
    // A negative dot product in the XY plane means that the normal points against the outward
    // direction.
    EXPECT_LT(inner.x * innerNormal.x + inner.y * innerNormal.y, 0);

    TPlane plane;
    EXPECT_VEC3_NEAR(primitiveNormal(plane, 0, 0), 0, -1, 0, 0);
    EXPECT_VEC3_NEAR(primitiveVert(plane, 0, 2), 1, 0, 1, 0);
}

TEST(SolidsTest, GearRim) {
    TGear full;
    // Primitive 4 is the rim strip, made of vertex pairs across the thickness, so the last pair
    // starts 2 before the end: at 128 of 130.
    const std::int32_t rim = 4, last = full.GetPrimitiveVerts(rim) - 2;
    // The closing pair repeats the position of the first rim pair.
    EXPECT_VEC3_NEAR(primitiveVert(full, rim, last), primitiveVert(full, rim, 0).x,
                     primitiveVert(full, rim, 0).y, primitiveVert(full, rim, 0).z, 1e-6);
    EXPECT_VEC3_NEAR(primitiveVert(full, rim, 0), 0.9f, 0, 0.15f, 1e-6);
    EXPECT_VEC3_NEAR(primitiveVert(full, rim, 1), 0.9f, 0, -0.15f, 1e-6);
    // The first root faces along the start of the tooth before it (the last tooth).
    const float back = -2 * 3.14159265f / 16;
    // With 16 teeth the spacing is 360 / 16 = 22.5 degrees, so the normal points to -22.5 degrees,
    // about (0.924, -0.383).
    EXPECT_VEC3_NEAR(primitiveNormal(full, rim, 0), std::cos(back), std::sin(back), 0, 1e-3);

    // 8 teeth over 180 degrees keep the spacing of 22.5 degrees. The sweep ends on the negative X
    // axis, where the rim's front edge lies at half the thickness, 0.3 / 2 = 0.15.
    TGear half(0, 180, 0.6f, 1, 0.3f, 0.2f, 8);
    const TVec3f end = primitiveVert(half, rim, half.GetPrimitiveVerts(rim) - 2);
    EXPECT_VEC3_NEAR(end, -0.9f, 0, 0.15f, 1e-5);  // the rim ends at the sweep end
    // Primitive 1 holds the quads of the teeth on one side; the small margin allows for rounding
    // of the sine near 180 degrees.
    for (std::int32_t j = 0; j < half.GetPrimitiveVerts(1); ++j)
        EXPECT_GE(primitiveVert(half, 1, j).y, -1e-6);  // the teeth cover half the circle
}

}  // namespace
}  // namespace kx::scene
