// Picking through selection mode: NEARESTOBJAT's choice among overlapping objects, and objects
// whose display lists hold the primitive sequence that Mesa cannot replay in selection mode.
#include <gtest/gtest.h>

#include "render/frame_passes.h"
#include "render/picking.h"
#include "render/renderer.h"
#include "renderer_fixture.h"
#include "scene/display_list.h"
#include "scene/renderer_state.h"

namespace kx::render::testing {
namespace {

constexpr int kMiddle = RendererTest::kSize / 2;

// Three begin/end blocks of different primitive types, nothing between them.
void drawMixedPrimitives() {
    gl::glBegin(GL_POINTS);
    gl::glVertex3f(0, 0, 0);
    gl::glEnd();
    gl::glBegin(GL_LINES);
    gl::glVertex3f(-1, 0, 0);
    gl::glVertex3f(1, 0, 0);
    gl::glEnd();
    gl::glBegin(GL_TRIANGLES);
    gl::glVertex3f(-1, -1, 0);
    gl::glVertex3f(1, -1, 0);
    gl::glVertex3f(0, 1, 0);
    gl::glEnd();
    gl::glBegin(GL_QUADS);
    gl::glVertex3f(-1, -1, 0);
    gl::glVertex3f(1, -1, 0);
    gl::glVertex3f(1, 1, 0);
    gl::glVertex3f(-1, 1, 0);
    gl::glEnd();
}

class MixedBody : public scene::TDisplayList {
  public:
    void DrawList() override { drawMixedPrimitives(); }
};

class PickingTest : public RendererTest {};

TEST_F(PickingTest, NearestObjectIsTheOneWhoseOriginIsNearestToTheEye) {
    Square nearer({1, 0, 0, 1}), farther({0, 1, 0, 1});
    nearer.SetPos(0, 0, -8);
    farther.SetPos(0.5f, 0, -12);
    scene::ShowObj(&farther);  // met first by the selection pass
    scene::ShowObj(&nearer);
    kxTransform();
    EXPECT_EQ(nearestObjectAt(kMiddle, kMiddle), &nearer);
    EXPECT_EQ(nearestObjectAt(2, 2), nullptr);  // background
    // The pick window's y runs downwards: above the squares there is nothing.
    EXPECT_EQ(nearestObjectAt(kMiddle, 10), nullptr);
}

TEST_F(PickingTest, ListsOfMixedPrimitivesArePickedWithoutReplayingThem) {
    // Compiled from DrawList: selection draws DrawList itself.
    MixedBody body;
    body.Compile();
    body.SetPos(-3, 0, -10);
    body.BRad = 1.5f;
    // A list made elsewhere and adopted: picked by its bounding box.
    scene::TDisplayList adopted;
    const GLuint list = gl::glGenLists(1);
    gl::glNewList(list, GL_COMPILE);
    drawMixedPrimitives();
    gl::glEndList();
    adopted.SetDisplayList(list);
    adopted.Min = {-1, -1, -1};
    adopted.Max = {1, 1, 1};
    adopted.BRad = 1.8f;
    adopted.SetPos(3, 0, -10);
    // A script's own list recorded into the object's list, with a collision mesh: picked by the mesh.
    scene::TDisplayList scripted;
    gl::glNewList(scripted.GetDisplayList(), GL_COMPILE);
    GLUquadric* sphere = gl::gluNewQuadric();
    gl::gluSphere(sphere, 1, 12, 8);
    gl::gluDeleteQuadric(sphere);
    gl::glEndList();
    scripted.SetMesh(cubeMesh(nullptr));
    scripted.BRad = 1.8f;
    scripted.SetPos(0, 3, -10);
    for (scene::TObj* object : {static_cast<scene::TObj*>(&body), static_cast<scene::TObj*>(&adopted),
                                static_cast<scene::TObj*>(&scripted)})
        scene::ShowObj(object);
    kxTransform();
    // Each square is 2 wide at depth 10: 12 or so pixels on either side of its centre.
    const int step = static_cast<int>(3 / (10 * 0.41421356) * kMiddle);
    EXPECT_EQ(nearestObjectAt(kMiddle - step, kMiddle), &body);
    EXPECT_EQ(nearestObjectAt(kMiddle + step, kMiddle), &adopted);
    EXPECT_EQ(nearestObjectAt(kMiddle, kMiddle - step), &scripted);
    EXPECT_EQ(nearestObjectAt(kMiddle, kMiddle), nullptr);
    // The lists still draw as lists.
    kxDrawScene();
    EXPECT_NE(frame("mixed_lists").at(kMiddle + step, kMiddle), (Rgba{0, 0, 0}));
}

TEST_F(PickingTest, PickWithoutRoomForRecordsReportsNoHits) {
    Square square({1, 1, 1, 1});
    square.SetPos(0, 0, -10);
    scene::ShowObj(&square);
    kxTransform();
    GLuint buffer[4] = {};
    EXPECT_EQ(Pick(kMiddle, kMiddle, 4, 4, buffer, 0), 0);
    EXPECT_EQ(Pick(kMiddle, kMiddle, 4, 4, nullptr, 4), 0);
    EXPECT_EQ(Pick(kMiddle - 2, kMiddle - 2, 4, 4, buffer, 4), 1);
    EXPECT_EQ(buffer[3], static_cast<GLuint>(square.Index()));
}

}  // namespace
}  // namespace kx::render::testing
