// Triangle meshes drawn under Xvfb: client arrays, lists and their shaders, texture units,
// triangles left out, and buffer objects.
#include <gtest/gtest.h>

#include <memory>

#include "mesh/tri_mesh_fixtures.h"
#include "mesh/vertex_buffer_mesh.h"
#include "render/gl/gl_capabilities.h"
#include "scene/gl_scene_fixture.h"
#include "scene/shader.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

using kx::testing::Image;
using kx::testing::pixelNear;
using kx::testing::Rgba;
using testing::buildSquare;
using testing::paint;

constexpr Rgba kRed{255, 0, 0};
constexpr Rgba kBlack{0, 0, 0};

class CountingShader : public scene::TShader {
  public:
    void Display() override { ++displays; }
    int displays = 0;
};

class TriMeshGLTest : public scene::testing::GLSceneTest {
  protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        ASSERT_TRUE(gl::glCapabilities().gl15);
    }

    // The mesh at z = -5 (a unit of the square spans about 31 pixels), on black.
    Image draw(scene::TObj& mesh) {
        clear();
        gl::glLoadIdentity();
        gl::glTranslatef(0, 0, -5);
        mesh.DrawObj();
        return window->readBack();
    }

    static GLint integer(GLenum name) {
        GLint value = -1;
        gl::glGetIntegerv(name, &value);
        return value;
    }
};

// Pixels inside the two triangles of the square: (0.5, -0.5) in triangle 0, (-0.5, 0.5) in 1.
constexpr int kInFirst = 79, kInSecond = 49;

TEST_F(TriMeshGLTest, ListsDrawTheirTrianglesAfterTheirShaders) {
    TTriMesh mesh;
    buildSquare(mesh);
    paint(mesh, 1, 0, 0);
    CountingShader drawn, empty;
    mesh.AddShader(0, &drawn);
    mesh.addTriList(1, 0);  // empty: draws nothing but applies its shaders
    mesh.AddShader(1, &empty);
    const Image image = draw(mesh);
    kx::testing::saveIfFailed(image, "square");
    EXPECT_TRUE(pixelNear(image, 64, 64, kRed));
    EXPECT_TRUE(pixelNear(image, kInFirst, kInFirst, kRed));
    EXPECT_TRUE(pixelNear(image, kInSecond, kInSecond, kRed));
    EXPECT_TRUE(pixelNear(image, 5, 5, kBlack));
    EXPECT_EQ(drawn.displays, 1);
    EXPECT_EQ(empty.displays, 1);
    EXPECT_FALSE(gl::glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(TriMeshGLTest, TrianglesAndShadersThatNameNothingAreLeftOut) {
    TTriMesh mesh;
    buildSquare(mesh);
    paint(mesh, 1, 0, 0);
    mesh.GetMesh()->SetTri(1, 0, 2, 99);
    auto* freed = new CountingShader;
    mesh.AddShader(0, freed);
    delete freed;
    mesh.TriLists[0].Last = 7;  // beyond the triangles: cut at the last one
    const Image image = draw(mesh);
    kx::testing::saveIfFailed(image, "half");
    EXPECT_TRUE(pixelNear(image, kInFirst, kInFirst, kRed));
    EXPECT_TRUE(pixelNear(image, kInSecond, kInSecond, kBlack));
}

TEST_F(TriMeshGLTest, TextureSetsEndWithUnitZeroClientActive) {
    TTriMesh mesh;
    buildSquare(mesh);
    mesh.SetTexUnits(2);
    mesh.SetTexUnit(1, GL_TEXTURE1);
    for (VertexSet* set : {&mesh.arrays.TexCoords[0], &mesh.arrays.TexCoords[1]})
        set->Values.assign(8, 0.5f);
    mesh.EnableClientStateArrays();
    EXPECT_EQ(integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(gl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    gl::glClientActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(gl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    gl::glClientActiveTexture(GL_TEXTURE0);
    mesh.DisableClientStateArrays();
    EXPECT_EQ(integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_FALSE(gl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));

    // Without coordinates in set 0 no set is enabled, not even set 1.
    mesh.arrays.TexCoords[0].Values.clear();
    mesh.EnableClientStateArrays();
    gl::glClientActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(gl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    gl::glClientActiveTexture(GL_TEXTURE0);
    mesh.DisableClientStateArrays();
}

TEST_F(TriMeshGLTest, BufferObjectsDrawTheUploadedDataAndLeaveNoBufferBound) {
    TVertexBufferMesh buffered;
    buildSquare(buffered);
    paint(buffered, 0, 1, 0);
    buffered.UseVertexBuffers();
    ASSERT_NE(buffered.indexBuffer(), 0u);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    // The memory copy moves away; the buffers still hold the square where it was.
    for (TVec3f& v : buffered.GetMesh()->vertices())
        v.x += 100;
    Image image = draw(buffered);
    kx::testing::saveIfFailed(image, "buffered");
    EXPECT_TRUE(pixelNear(image, 64, 64, {0, 255, 0}));
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // A mesh drawn from memory next is read from memory, not as offsets into a buffer.
    TTriMesh plain;
    buildSquare(plain, 0.5f);
    paint(plain, 1, 0, 0);
    image = draw(plain);
    kx::testing::saveIfFailed(image, "after_buffers");
    EXPECT_TRUE(pixelNear(image, 64, 64, kRed));
    EXPECT_TRUE(pixelNear(image, kInSecond - 5, kInSecond - 5, kBlack));

    // A changed vertex count no longer matches the buffers: the mesh draws from memory.
    buffered.GetMesh()->CreateVertices(3);
    image = draw(buffered);
    EXPECT_TRUE(pixelNear(image, 64, 64, kBlack));
    buffered.FreeClientStateBuffers();
    EXPECT_EQ(buffered.indexBuffer(), 0u);
}

TEST_F(TriMeshGLTest, ANewContextGetsTheBuffersUploadedAgain) {
    TVertexBufferMesh buffered;
    buildSquare(buffered);
    paint(buffered, 0, 0, 1);
    buffered.UseVertexBuffers();
    openContext();
    buffered.RebuildGLObjects();
    ASSERT_NE(buffered.indexBuffer(), 0u);
    for (TVec3f& v : buffered.GetMesh()->vertices())
        v.x += 100;  // drawn from the buffers, not from memory
    const Image image = draw(buffered);
    kx::testing::saveIfFailed(image, "new_context");
    EXPECT_TRUE(pixelNear(image, 64, 64, {0, 0, 255}));
}

}  // namespace
}  // namespace kx::mesh
