// Applications of scene objects, bodies, shading assets and the renderer.
#include "app_fixture.h"

namespace kx::integration {
namespace {

using kx::testing::pixelNear;
using kx::testing::Rgba;

class SceneApps : public AppTest {};

TEST_F(SceneApps, ABorderChangeRebuildsMaterialsTexturesAndBodies) {
    const PlayedApp app = playApp("new_context", 6, {pngFile("green.png", plainPicture(16, {0, 255, 0, 255}))});
    ASSERT_EQ(app.status, 0) << app.errors;
    EXPECT_EQ(app.log, (std::vector<std::string>{"border style 0"}));
    ASSERT_EQ(app.frame.width, 512) << app.errors;
    EXPECT_TRUE(pixelNear(app.frame, 169, 192, {255, 0, 0}, 40));  // the ball faces the light
    EXPECT_TRUE(pixelNear(app.frame, 343, 192, {0, 255, 0}, 40));  // the crate's front face
    EXPECT_TRUE(pixelNear(app.frame, 256, 40, {0, 0, 102}));        // the background
    kx::testing::saveIfFailed(app.frame, "frame");
}

}  // namespace
}  // namespace kx::integration
