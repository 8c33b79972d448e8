/*
 * Supplies the scene objects and the window for pixel tests of the renderer. Square and Cube draw
 * themselves in immediate mode and set the GL state they depend on, while cubeMesh builds a mesh
 * from the same corner and triangle tables that Cube draws. RendererTest starts the renderer once
 * the window's context exists, and takes it down in the reverse order, before the window closes.
 */
#include "renderer_fixture.h"

#include "render/lens_flares.h"
#include "render/renderer.h"
#include "render/renderer_link.h"
#include "scene/renderer_state.h"

namespace kx::render::testing {

// The radius covers the corners at the default half size, which lie about 1.414 from the centre.
// Changing halfSize does not change it.
Square::Square(math::TColor4f colour, bool lit) : colour_(colour), lit_(lit) {
    BRad = 1.5f;
}

// Each branch sets its state both ways, because GL keeps whatever the object drawn before left
// behind.
void Square::DrawObj() {
    ++draws;
    if (lit_) {
        gl::glEnable(GL_LIGHTING);
        gl::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, &colour_.r);
    } else {
        gl::glDisable(GL_LIGHTING);
    }
    // Squares that are not opaque blend over what lies behind them.
    if (colour_.a < 1) {
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl::glDisable(GL_BLEND);
    }
    gl::glColor4fv(&colour_.r);
    gl::glNormal3f(0, 0, 1);
    gl::glBegin(GL_QUADS);
    gl::glVertex3f(-halfSize, -halfSize, 0);
    gl::glVertex3f(halfSize, -halfSize, 0);
    gl::glVertex3f(halfSize, halfSize, 0);
    gl::glVertex3f(-halfSize, halfSize, 0);
    gl::glEnd();
}

namespace {

constexpr math::TVec3f kCubeCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Indexes into kCubeCorners, two triangles per face. For example 0, 2, 1 turns counter-clockwise
// seen from -z, so its normal points out of the cube; a flipped triangle would break the outward
// orientation.
constexpr int kCubeTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                       {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

}  // namespace

Cube::Cube(math::TColor4f colour) : colour_(colour) {
    // Just above the corner distance, the square root of 3 or about 1.732.
    BRad = 1.8f;
    Min = {-1, -1, -1};
    Max = {1, 1, 1};
    SetMesh(cubeMesh(nullptr));
}

void Cube::DrawObj() {
    gl::glDisable(GL_LIGHTING);
    gl::glColor4fv(&colour_.r);
    gl::glBegin(GL_TRIANGLES);
    for (const auto& triangle : kCubeTriangles)
        for (const int corner : triangle)
            gl::glVertex3f(kCubeCorners[corner].x, kCubeCorners[corner].y, kCubeCorners[corner].z);
    gl::glEnd();
}

// The caller owns the result. Vertices and triangles are allocated at their full count before
// being filled by index.
std::unique_ptr<mesh::TMesh> cubeMesh(const math::TMat4f* matrix) {
    auto cube = std::make_unique<mesh::TMesh>(matrix);
    cube->CreateVertices(8);
    for (int i = 0; i < 8; ++i)
        cube->SetVertv(i, kCubeCorners[i]);
    cube->CreateTriangles(12);
    for (int t = 0; t < 12; ++t)
        cube->SetTri(t, kCubeTriangles[t][0], kCubeTriangles[t][1], kCubeTriangles[t][2]);
    return cube;
}

void RendererTest::SetUp() {
    DisplayTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openWindow(kSize, kSize));
    startRenderer(kSize, kSize);
    kxSetBackColor(0, 0, 0, 1);
}

void RendererTest::TearDown() {
    scene::RendererState& renderer = scene::rendererState();
    // Replaces the whole process-wide state, including pointers to shown objects that were locals
    // of the finished test.
    renderer = scene::RendererState();
    for (std::int32_t light = 0; light < 8; ++light)
        LightRemoveFlares(light);
    // Must come before the base TearDown, which closes the window and clears the GL entry points.
    installRendererLink(nullptr);
    RenderWindowTest::TearDown();
}

Image RendererTest::frame(const std::string& name) const {
    Image image = window_->readBack();
    kx::testing::writePng(kx::testing::testOutputPath(name), image);
    return image;
}

}  // namespace kx::render::testing
