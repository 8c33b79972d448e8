// The frame of kxDrawScene as pixels: clearing, culling against the view volume, the transparent
// pass's order, lights and fog; and the renderer's bookkeeping around them.
#include <gtest/gtest.h>

#include <cmath>

#include "render/fog.h"
#include "render/frame_passes.h"
#include "render/lights.h"
#include "render/renderer.h"
#include "render/renderer_view.h"
#include "renderer_fixture.h"
#include "scene/renderer_state.h"

namespace kx::render::testing {
namespace {

using kx::testing::pixelNear;

constexpr int kMiddle = RendererTest::kSize / 2;

class RendererFrameTest : public RendererTest {};

TEST_F(RendererFrameTest, BackgroundIsClearedWithTheClearBitsOnly) {
    kxSetBackColor(1, 0, 0, 1);
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("red"), kMiddle, kMiddle, {255, 0, 0}));
    // Without the colour bit the red stays, whatever the new background colour.
    kxSetClearBits(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    kxSetBackColor(0, 1, 0, 1);
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("kept"), kMiddle, kMiddle, {255, 0, 0}));
    kxSetClearBits(GL_COLOR_BUFFER_BIT);
    kxClearScreen();
    EXPECT_TRUE(pixelNear(frame("green"), kMiddle, kMiddle, {0, 255, 0}));
}

TEST_F(RendererFrameTest, TheClearIgnoresTheWriteMasksTheLastObjectLeftAndKeepsThem) {
    // A near square fills the depth buffer; then depth writing is left off, as a depth-write-off
    // setting leaves it. The next frame must still clear the depth, or the farther square would
    // fail the depth test.
    gl::glEnable(GL_DEPTH_TEST);
    Square nearRed({1, 0, 0, 1});
    nearRed.SetPos(0, 0, -5);
    scene::ShowObj(&nearRed);
    kxDrawScene();
    scene::HideObj(&nearRed);
    gl::glDepthMask(GL_FALSE);
    Square farWhite({1, 1, 1, 1});
    farWhite.SetPos(0, 0, -20);
    scene::ShowObj(&farWhite);
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("cleared_depth"), kMiddle, kMiddle, {255, 255, 255}));
    GLboolean depthWrite = GL_TRUE;
    gl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);  // the mask is as it was
    gl::glDepthMask(GL_TRUE);
}

TEST_F(RendererFrameTest, ObjectsWhoseSphereLiesOutsideTheViewAreNotDrawn) {
    // A square far larger than its bounding sphere says: drawn, it would cover the whole view.
    Square wall({1, 1, 1, 1});
    wall.halfSize = 100;
    wall.SetPos(30, 0, -10);
    scene::ShowObj(&wall);
    kxDrawScene();
    EXPECT_EQ(wall.draws, 0);
    EXPECT_TRUE(pixelNear(frame("culled"), kMiddle, kMiddle, {0, 0, 0}));
    wall.FrustumCull = false;
    kxDrawScene();
    EXPECT_EQ(wall.draws, 1);
    EXPECT_TRUE(pixelNear(frame("unculled"), kMiddle, kMiddle, {255, 255, 255}));
}

TEST_F(RendererFrameTest, TransparentObjectsBlendFarthestFirstWhateverTheShownOrder) {
    Square nearRed({1, 0, 0, 0.5f}), farBlue({0, 0, 1, 0.5f});
    nearRed.Transparency = 1;
    farBlue.Transparency = 1;
    nearRed.SetPos(0, 0, -8);
    farBlue.SetPos(0, 0, -12);
    scene::ShowObj(&nearRed);
    scene::ShowObj(&farBlue);
    kxDrawScene();
    // Blue over black, then red over that: red 128, blue 64 (the other order gives the reverse).
    EXPECT_TRUE(pixelNear(frame("blended"), kMiddle, kMiddle, {128, 0, 64}, 3));
}

TEST_F(RendererFrameTest, TwoPassTransparencyDrawsBackFacesFirstThenFrontFaces) {
    Square square({1, 1, 1, 0.5f});
    square.Transparency = 2;
    square.SetPos(0, 0, -10);
    scene::ShowObj(&square);
    kxDrawScene();
    EXPECT_EQ(square.draws, 2);
    // The square faces the eye: the back-face pass drew nothing, the front-face pass blended once.
    EXPECT_TRUE(pixelNear(frame("two_pass"), kMiddle, kMiddle, {128, 128, 128}, 3));
    GLint cullFace = 0;
    gl::glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(cullFace, GL_BACK);
    EXPECT_TRUE(gl::glIsEnabled(GL_CULL_FACE));
}

TEST_F(RendererFrameTest, ALitSquareIsBrightOnlyWhileItsLightIsOn) {
    Square square({1, 1, 1, 1}, true);
    square.SetPos(0, 0, -10);
    scene::ShowObj(&square);
    LightDirection(0, 0, 0, 1);  // from behind the eye, straight onto the square
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("lit"), kMiddle, kMiddle, {255, 255, 255}, 3));
    LightDisable(0);
    kxDrawScene();
    // Only the global ambient light (0.2) is left.
    EXPECT_TRUE(pixelNear(frame("unlit"), kMiddle, kMiddle, {51, 51, 51}, 3));
}

TEST_F(RendererFrameTest, LinearFogMixesItsColourByDistance) {
    Square square({1, 1, 1, 1});
    square.SetPos(0, 0, -10);
    scene::ShowObj(&square);
    FogColor(1, 0, 0, 1);
    FogLinear();
    FogStart(0);
    FogEnd(20);
    FogEnable();
    kxDrawScene();
    // Halfway between start and end: half white, half fog red.
    EXPECT_TRUE(pixelNear(frame("fogged"), kMiddle, kMiddle, {255, 128, 128}, 3));
    FogDisable();
}

TEST_F(RendererFrameTest, BoundLightsFollowTheirObjectsAndSpotsAimAtTheirs) {
    scene::TObj lamp, target;
    lamp.SetPos(0, 5, 0);
    target.SetPos(3, 5, 0);
    scene::ShowObj(&lamp);
    scene::ShowObj(&target);
    BindLight(1, &lamp);
    BindSpotLight(1, &target);
    BindLight(2, &lamp);
    BindSpotLight(2, &lamp);  // its own light object: along the object's -z axis
    kxTransform();
    kxDrawObjects();
    const scene::RendererState& renderer = scene::rendererState();
    const auto& aimed = renderer.lights[1];
    EXPECT_FLOAT_EQ(aimed.position.y, 5);
    EXPECT_FLOAT_EQ(aimed.position.w, 1);
    EXPECT_FLOAT_EQ(aimed.spotDirection.x, 1);
    EXPECT_FLOAT_EQ(renderer.lights[2].spotDirection.z, -1);
}

TEST_F(RendererFrameTest, IndexesOutsideTheTablesChangeNothing) {
    scene::TObj object;
    const scene::RendererState before = scene::rendererState();
    for (const int index : {-1, 8, 1000}) {
        BindLight(index, &object);
        BindSpotLight(index, &object);
        LightPosition(index, 1, 2, 3);
        LightAmbient(index, 1, 1, 1, 1);
        LightShadow(index, 1, 1, 1, 1);
        LightEnable(index);
        EXPECT_EQ(lightRecord(index), nullptr);
    }
    const scene::RendererState& after = scene::rendererState();
    EXPECT_EQ(after.boundLights, before.boundLights);
    EXPECT_EQ(after.boundSpots, before.boundSpots);
    for (std::size_t i = 0; i < scene::kLightCount; ++i)
        EXPECT_EQ(after.lights[i].enabled, before.lights[i].enabled) << i;
}

TEST_F(RendererFrameTest, AZeroHeightViewportProjectsAsHeightOne) {
    kxResizeViewport(kSize, 0);
    GLint viewport[4] = {};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    GLfloat projection[16] = {};
    gl::glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_TRUE(std::isfinite(projection[0]));
}

TEST_F(RendererFrameTest, ViewChangesBuildOnTheViewMatrix) {
    ViewSet(0, 0, -5, 0, 90, 0);
    math::TMat4f view;
    kxGetViewMatrix(view);
    // Rotation about y by 90 degrees after the translation: eye z of the origin is 0, eye x is -5.
    EXPECT_NEAR(view[12], -5, 1e-5);
    EXPECT_NEAR(view[14], 0, 1e-5);
    ViewMove(0, 0, 5);
    kxGetViewMatrix(view);
    EXPECT_NEAR(view[12], 0, 1e-5);
    math::TMat4f inverse;
    kxGetInvertedViewMatrix(inverse);
    EXPECT_NEAR(ViewDirectionZ(2).x, 2 * view[2], 1e-6);
    EXPECT_NEAR(inverse[0] * view[0] + inverse[4] * view[1] + inverse[8] * view[2], 1, 1e-5);
}

}  // namespace
}  // namespace kx::render::testing
