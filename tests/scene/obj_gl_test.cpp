// The members of TObj that build their matrices on the OpenGL stack, and the picking traversal.
#include <gtest/gtest.h>

#include "math/matrix.h"
#include "math/vector.h"
#include "scene/gl_scene_fixture.h"
#include "scene/obj.h"

namespace kx::scene {
namespace {

constexpr float kEps = 1e-4f;

// Gives each test a fresh context, an identity view and a matching frustum.
class ObjGLTest : public testing::GLSceneTest {};

// A child at (1, 2, 3) turned about X, under a parent at (10, 0, 0) turned about Z and scaled 2.
struct Chain {
    TObj parent;
    // Owned by the parent once AddChild has linked it, so Chain needs no destructor.
    TObj* child = new TObj;
    Chain() {
        parent.SetPos(10, 0, 0);
        parent.SetCoordAngle(0, 0, 90);
        parent.SetScale(2, 2, 2);
        child->SetPos(1, 2, 3);
        child->SetCoordAngle(30, 0, 0);
        parent.AddChild(child);
        // Comes last because it computes the global matrices from the placements and the link set
        // above.
        UpdateGlobalMatrix(parent);
    }
};

TEST_F(ObjGLTest, MakeGlobalAgreesWithTheGlobalMatrix) {
    Chain chain;
    for (const TVec3f local : {TVec3f{0, 0, 0}, TVec3f{1, -2, 0.5f}}) {
        // Two copies, because both calls transform the vector in place.
        TVec3f viaGL = local, viaMatrix = local;
        chain.child->MakeGlobal(viaGL);
        chain.child->Transform(viaMatrix);
        EXPECT_NEAR(viaGL.x, viaMatrix.x, kEps);
        EXPECT_NEAR(viaGL.y, viaMatrix.y, kEps);
        EXPECT_NEAR(viaGL.z, viaMatrix.z, kEps);
    }
}

TEST_F(ObjGLTest, GetPosAngleGivesTheNegatedPlacementAndSetAsCameraLooksFromTheObject) {
    TObj obj;
    obj.SetPos(4, -5, 6);
    obj.SetCoordAngle(0, 40, 0);
    float x, y, z, ax, ay, az;
    // The position comes back negated but not turned by the angle: (4,-5,6) gives (-4,5,-6), and
    // 40 degrees gives -40.
    obj.GetPosAngle(x, y, z, ax, ay, az);
    EXPECT_NEAR(x, -4, kEps);
    EXPECT_NEAR(y, 5, kEps);
    EXPECT_NEAR(z, -6, kEps);
    EXPECT_NEAR(ax, 0, 1e-3);
    EXPECT_NEAR(ay, -40, 1e-3);
    EXPECT_NEAR(az, 0, 1e-3);

    Chain chain;
    chain.child->SetAsCamera();
    // The camera sits at the child's origin: the view matrix takes that point to the eye.
    TVec3f origin = {chain.child->GlobalMatrix[12], chain.child->GlobalMatrix[13], chain.child->GlobalMatrix[14]};
    math::VectorTransform(origin, rendererState().viewMatrix);
    EXPECT_NEAR(math::VectorLength(origin), 0, kEps);
    TMat4f loaded;
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, loaded.m);
    EXPECT_NEAR(loaded[14], rendererState().viewMatrix[14], kEps);
    // SetAsCamera also stores the inverse, so the product is the identity; its diagonal sits at
    // indices 0, 5, 10 and 15.
    const TMat4f product = math::MatrixMultiply(rendererState().viewMatrix, rendererState().invertedViewMatrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[static_cast<std::size_t>(i)], i % 5 == 0 ? 1 : 0, kEps) << i;
}

TEST_F(ObjGLTest, GlobalRotationMatrixLeavesOutPositionsAndScales) {
    Chain chain;
    TMat4f r;
    chain.child->GetGlobalRotationMatrix(r);
    // A scale that slipped in would double the entries, and a position would show at indices 12 to
    // 14.
    const TMat4f expected = math::MatrixMultiply(chain.child->RMatrix, chain.parent.RMatrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(r[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], kEps) << i;
}

// Draws one small triangle around its origin, which gives selection mode something to hit.
class Marker : public TObj {
  public:
    void DrawObj() override {
        gl::glBegin(GL_TRIANGLES);
        gl::glVertex3f(-0.5f, -0.5f, 0);
        gl::glVertex3f(0.5f, -0.5f, 0);
        gl::glVertex3f(0, 0.5f, 0);
        gl::glEnd();
    }
};

TEST_F(ObjGLTest, FillSelectionBufferNamesTheObjectsInThePickVolume) {
    Marker root;  // invisible objects are picked too
    root.Visible = false;
    root.BRad = 1;
    // Between the fixture's near plane at 1 and far plane at 100, on the view axis.
    root.SetPos(0, 0, -10);
    auto* aside = new Marker;  // far outside the view volume
    aside->BRad = 1;
    aside->SetPos(100, 0, 0);
    root.AddChild(aside);
    // Puts aside at (100,0,-10). At that depth the view reaches only about 4.1 to each side.
    UpdateGlobalMatrix(root);
    GLuint buffer[64] = {};
    // The buffer has to be set before selection mode starts, whereas the name stack calls take
    // effect only inside it. The pushed 0 provides an entry that a later glLoadName can replace.
    gl::glSelectBuffer(64, buffer);
    gl::glRenderMode(GL_SELECT);
    gl::glInitNames();
    gl::glPushName(0);
    root.FillSelectionBuffer();
    // Leaving selection mode is what returns the number of hit records.
    const GLint hits = gl::glRenderMode(GL_RENDER);
    ASSERT_EQ(hits, 1);
    EXPECT_EQ(buffer[0], 1u);  // one name in the record
    // Two depth values lie between the name count and the first name.
    EXPECT_EQ(buffer[3], static_cast<GLuint>(root.Index()));
}

}  // namespace
}  // namespace kx::scene
