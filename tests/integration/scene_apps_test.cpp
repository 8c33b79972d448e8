// Applications of scene objects, bodies, shading assets and the renderer.
#include "app_fixture.h"

namespace kx::integration {
namespace {

using kx::testing::pixelNear;
using kx::testing::Rgba;

class SceneApps : public AppTest {};

TEST_F(SceneApps, ABorderChangeRebuildsMaterialsTexturesAndBodies) {
    const PlayedApp app =
        playApp("new_context", 6, {pngFile("green.png", plainPicture(16, {0, 255, 0, 255}))});
    ASSERT_EQ(app.status, 0) << app.errors;
    EXPECT_EQ(app.log, (std::vector<std::string>{"border style 0"}));
    ASSERT_EQ(app.frame.width, 512) << app.errors;
    EXPECT_TRUE(pixelNear(app.frame, 169, 192, {255, 0, 0}, 40));  // the ball faces the light
    EXPECT_TRUE(pixelNear(app.frame, 343, 192, {0, 255, 0}, 40));  // the crate's front face
    EXPECT_TRUE(pixelNear(app.frame, 256, 40, {0, 0, 102}));       // the background
    kx::testing::saveIfFailed(app.frame, "frame");
}

TEST_F(SceneApps, ANewContextKeepsTheLightsAndTheFog) {
    const PlayedApp before = playApp("lights_and_fog", 2);
    const PlayedApp after = playApp("lights_and_fog", 5);
    ASSERT_EQ(before.status, 0) << before.errors;
    ASSERT_EQ(after.status, 0) << after.errors;
    // Green light through yellow fog: no blue, more green than red.
    const Rgba lit = before.frame.at(256, 192);
    EXPECT_LT(lit.b, 40);
    EXPECT_GT(lit.g, lit.r + 60);
    EXPECT_TRUE(pixelNear(after.frame, 256, 192, lit, 4));
    kx::testing::saveIfFailed(after.frame, "after");
}

TEST_F(SceneApps, ADynamicTextureOfThreeComponentsShowsWhatItsEyeSees) {
    const PlayedApp app = playApp("dynamic_texture", 3);
    ASSERT_EQ(app.status, 0) << app.errors;
    EXPECT_TRUE(pixelNear(app.frame, 256, 192, {0, 255, 0}, 60));  // the ball, seen through the screen
    EXPECT_TRUE(pixelNear(app.frame, 20, 20, {0, 0, 255}));        // the background
    kx::testing::saveIfFailed(app.frame, "frame");
}

TEST_F(SceneApps, ADynamicTextureShowsWhatItsEyeSeesAgainInANewContext) {
    const PlayedApp app = playApp("dynamic_texture", 6);
    ASSERT_EQ(app.status, 0) << app.errors;
    EXPECT_TRUE(pixelNear(app.frame, 256, 192, {0, 255, 0}, 60));
    kx::testing::saveIfFailed(app.frame, "frame");
}

TEST_F(SceneApps, AnErrorCaughtFromADrawCallbackLeavesTheViewWhole) {
    const PlayedApp app = playApp("draw_callback_error", 5);
    ASSERT_EQ(app.status, 0) << app.errors;
    EXPECT_EQ(app.log, (std::vector<std::string>{"frame 2: divide by Zero"}));
    EXPECT_TRUE(pixelNear(app.frame, 256, 192, {214, 214, 214}, 40));  // the box, as big as ever
    EXPECT_TRUE(pixelNear(app.frame, 20, 364, {0, 0, 128}));           // no picture in the corner
    kx::testing::saveIfFailed(app.frame, "frame");
}

}  // namespace
}  // namespace kx::integration
