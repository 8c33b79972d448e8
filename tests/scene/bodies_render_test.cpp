// Bodies drawn through their display lists under a real OpenGL context: a lit sphere and the
// nine primitive solids, checked by pixels and saved as pictures (test-output/*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "mesh/tri_mesh.h"
#include "scene/gl_scene_fixture.h"
#include "scene/solid_box.h"
#include "scene/solid_cone.h"
#include "scene/solid_gear.h"
#include "scene/solid_hedron.h"
#include "scene/solid_pipe.h"
#include "scene/solid_plane.h"
#include "scene/solid_rotation.h"
#include "scene/solid_sphere.h"
#include "scene/solid_toroid.h"
#include "support/image.h"

namespace kx::scene {
namespace {

using kx::testing::Image;
using kx::testing::Rgba;

class BodiesRenderTest : public testing::GLSceneTest {
  protected:
    // A white directional light from the eye, both sides lit, the colour as the material.
    void light() {
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        const float direction[] = {0, 0, 1, 0};
        const float white[] = {1, 1, 1, 1};
        gl::glLightfv(GL_LIGHT0, GL_POSITION, direction);
        gl::glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        gl::glEnable(GL_LIGHT0);
        gl::glEnable(GL_LIGHTING);
        gl::glEnable(GL_COLOR_MATERIAL);
        gl::glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }

    Image draw(TObj& body, float red, float green, float blue) {
        clear();
        light();
        gl::glColor3f(red, green, blue);
        gl::glLoadIdentity();
        body.PrepareModelMatrix();
        body.DrawObj();
        return window->readBack();
    }

    static int brightness(const Rgba& c) { return c.r + c.g + c.b; }
};

// A unit sphere 5 units away: about 31 pixels in radius, brightest where it faces the light.
TEST_F(BodiesRenderTest, ALitSphereIsShadedByItsNormals) {
    TSphere sphere(1, 0, 360, 0, 180, 1, 1, 32, 16, false, false, false);
    sphere.Position = {0, 0, -5};
    sphere.RotateCoord(90, 0, 0);  // the poles to the sides, a smooth band facing the eye
    const Image image = draw(sphere, 1, 1, 1);
    kx::testing::writePng(kx::testing::testOutputPath("lit_sphere"), image);
    const int c = kSize / 2;
    const Rgba centre = image.at(c, c), rim = image.at(c + 28, c);
    EXPECT_GE(centre.r, 240);
    EXPECT_EQ(centre.r, centre.b);
    EXPECT_LT(brightness(rim) + 150, brightness(centre));
    EXPECT_GT(brightness(rim), 60);  // still on the sphere, lit by the ambient light at least
    EXPECT_EQ(image.at(c + 36, c), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(image.at(c, c - 36), (Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(kx::testing::pixelNear(image, c - 20, c, image.at(c + 20, c), 6));  // symmetric
}

// The sphere with a colour per position, drawn from its display list and as the triangle mesh
// CopyToTriMesh makes of it: the same picture up to how the rasteriser splits the quads.
TEST_F(BodiesRenderTest, ABodyAndItsTriangleMeshDrawAlike) {
    TSphere sphere(1.5f, 0, 360, 0, 180, 1, 1, 24, 12, false, false, false);
    sphere.ColorsEnabled = true;
    for (std::int32_t prim = 0; prim < sphere.primitiveCount(); ++prim) {
        std::vector<std::int32_t> colours;
        for (std::int32_t j = 0; j < sphere.GetPrimitiveVerts(prim); ++j) {
            TVec3f v;
            sphere.GetPrimitiveVert(prim, j, v);
            colours.push_back(sphere.ColorIndex({0.5f + v.x / 3, 0.5f + v.y / 3, 0.5f + v.z / 3, 1}));
        }
        sphere.Primitives[static_cast<std::size_t>(prim)].list(kColorChannel) = colours;
    }
    sphere.Compile();
    sphere.Position = {0, 0, -5};
    sphere.RotateCoord(-25, 20, 0);
    mesh::TTriMesh mesh;
    sphere.CopyToTriMesh(&mesh, false, false);
    ASSERT_FALSE(mesh.arrays.Colors.empty());

    const Image fromBody = draw(sphere, 0, 0, 0), fromMesh = draw(mesh, 0, 0, 0);
    kx::testing::writePng(kx::testing::testOutputPath("sphere_as_body"), fromBody);
    kx::testing::writePng(kx::testing::testOutputPath("sphere_as_mesh"), fromMesh);
    const int c = kSize / 2;
    EXPECT_GT(brightness(fromMesh.at(c, c)), 300);  // the vertex colours, not the black of glColor
    int differing = 0, largest = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgba a = fromBody.at(x, y), b = fromMesh.at(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            largest = std::max(largest, d);
            if (d > 3) ++differing;
        }
    EXPECT_LT(differing, kSize * kSize / 100) << "largest difference " << largest;
}

struct SolidView {
    const char* name;
    std::function<TBody*()> make;
    float colour[3];
    bool centreDrawn;  // false where the view looks through a hole
    int ring = 0;      // then the distance in pixels of a point on the ring around it
};

// The nine solids, each 5 units in front of the eye, looking down their Z axis (tilted where
// that shows them better), in one picture of 3 x 3 frames.
TEST_F(BodiesRenderTest, TheNineSolids) {
    const SolidView views[] = {
        {"sphere",
         [] { return new TSphere(1.5f, 0, 360, 0, 180, 1, 1, 24, 12, false, false, false); },
         {1, 0.3f, 0.3f},
         true},
        {"box", [] { return new TBox(1.8f, 1.8f, 1.8f); }, {0.3f, 1, 0.3f}, true},
        {"cone",
         [] { return new TCone(1.2f, 0, 2, 0, 360, 1, 24, 4, false, false, true); },
         {0.3f, 0.3f, 1},
         true},
        {"rotation",
         [] {
             auto* vase = new TRotation(4, 0, 360, 1, 24, false, false, true);
             for (const auto& p : {std::array<float, 2>{0.6f, -1}, {1.4f, -0.3f}, {0.7f, 0.6f}, {1.0f, 1.2f}})
                 vase->NextPoint(p[0], p[1]);
             vase->MakeRotationBody();
             return vase;
         },
         {1, 1, 0.3f},
         true},
        {"hedron", [] { return new THedron(1.5f, 20); }, {1, 0.3f, 1}, true},
        {"toroid",
         [] { return new TToroid(0.8f, 1.6f, 0, 360, 1, 1, 16, 32, false, false); },
         {0.3f, 1, 1},
         false,
         36},
        {"pipe",
         [] { return new TPipe(0.9f, 1.5f, 0.9f, 1.5f, 1, 0, 360, 1, 1, 24, 2, true, true, false, false); },
         {1, 0.6f, 0.2f},
         false,
         46},
        {"plane",
         [] {
             return new TPlane(2.4f, 2.4f, {1, 0, 0}, {0, 1, 0});
         },
         {0.6f, 0.6f, 1},
         true},
        {"gear", [] { return new TGear(); }, {0.8f, 0.8f, 0.8f}, false, 40},
    };
    Image mosaic;
    mosaic.width = mosaic.height = 3 * kSize;
    mosaic.rgba.assign(static_cast<std::size_t>(mosaic.width * mosaic.height * 4), 0);
    const int c = kSize / 2;
    for (std::size_t k = 0; k < std::size(views); ++k) {
        SCOPED_TRACE(views[k].name);
        std::unique_ptr<TBody> body(views[k].make());
        body->Position = {0, 0, -5};
        if (std::string(views[k].name) == "plane") body->Position = {-1.2f, -1.2f, -5};
        if (views[k].centreDrawn) body->RotateCoord(-25, 20, 0);
        if (std::string(views[k].name) == "gear") body->Scale = {1.7f, 1.7f, 1.7f};
        const Image image = draw(*body, views[k].colour[0], views[k].colour[1], views[k].colour[2]);
        EXPECT_EQ(image.at(2, 2), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(image.at(kSize - 3, kSize - 3), (Rgba{0, 0, 0, 255}));
        if (views[k].centreDrawn) {
            EXPECT_GT(brightness(image.at(c, c)), 150);
        } else {
            EXPECT_EQ(image.at(c, c), (Rgba{0, 0, 0, 255}));             // the hole
            EXPECT_GT(brightness(image.at(c + views[k].ring, c)), 150);  // the ring around it
        }
        const int left = static_cast<int>(k % 3) * kSize, top = static_cast<int>(k / 3) * kSize;
        for (int y = 0; y < kSize; ++y)
            std::copy_n(image.rgba.begin() + y * kSize * 4, kSize * 4,
                        mosaic.rgba.begin() + ((top + y) * mosaic.width + left) * 4);
    }
    kx::testing::writePng(kx::testing::testOutputPath("nine_solids"), mosaic);
}

}  // namespace
}  // namespace kx::scene
