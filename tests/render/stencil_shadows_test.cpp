// Stencil shadows as pixels: a cube between a light and a floor darkens the floor where its
// volume reaches, by either method, and nothing happens for casters the pass must skip.
#include <gtest/gtest.h>

#include "render/lights.h"
#include "render/renderer.h"
#include "render/renderer_view.h"
#include "renderer_fixture.h"
#include "scene/renderer_state.h"

namespace kx::render::testing {
namespace {

using kx::testing::pixelNear;

// The light stands right of the eye: the cube's shadow falls on the floor left of the cube.
constexpr int kShadowX = 40, kLitX = 100, kMiddle = RendererTest::kSize / 2;

// A white floor at z = -10 and, in front of it at z = -7, a blue cube of side 1 that casts its
// shadow by `shadowMode`; both shown, with light 0 at (3, 0, 0).
struct CubeBeforeFloor {
    explicit CubeBeforeFloor(std::uint8_t shadowMode) {
        floor.SetScale(5, 5, 1);
        floor.SetPos(0, 0, -10);
        cube.SetScale(0.5f, 0.5f, 0.5f);
        cube.SetPos(0, 0, -7);
        cube.ShadowMode = shadowMode;
        scene::ShowObj(&floor);
        scene::ShowObj(&cube);
        LightPosition(0, 3, 0, 0);
    }

    Square floor{math::TColor4f{1, 1, 1, 1}};
    Cube cube{math::TColor4f{0, 0, 1, 1}};
};

struct ShadowCase {
    const char* name;
    std::uint8_t mode;
    bool withMesh;
    float viewDistance;
    bool shadowed;
};

class StencilShadowTest : public RendererTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(StencilShadowTest, CubeShadowOnTheFloor) {
    const ShadowCase& c = GetParam();
    CubeBeforeFloor stage(c.mode);
    if (!c.withMesh) stage.cube.SetMesh(nullptr);
    kxSetShadowViewDist(c.viewDistance);
    kxDrawScene();
    const Image image = frame(c.name);
    const Rgba floorColour = c.shadowed ? Rgba{128, 128, 128} : Rgba{255, 255, 255};
    EXPECT_TRUE(pixelNear(image, kShadowX, kMiddle, floorColour, 3));
    EXPECT_TRUE(pixelNear(image, kLitX, kMiddle, {255, 255, 255}));
    EXPECT_TRUE(pixelNear(image, kMiddle, kMiddle, {0, 0, 255}));  // the cube itself stays as drawn
}

INSTANTIATE_TEST_SUITE_P(Casters, StencilShadowTest,
                         ::testing::Values(ShadowCase{"depth_pass", 1, true, 100, true},
                                           ShadowCase{"depth_fail", 2, true, 100, true},
                                           ShadowCase{"beyond_view_distance", 1, true, 5, false},
                                           ShadowCase{"without_mesh", 2, false, 100, false},
                                           ShadowCase{"mode_zero", 0, true, 100, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RendererTest, ShadowColourOfTheLightIsWhatCoversTheShadow) {
    CubeBeforeFloor stage(1);
    LightShadow(0, 1, 0, 0, 1);
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("red_shadow"), kShadowX, kMiddle, {255, 0, 0}));
}

// The quad that lays the shadow colour must survive clipping at the near plane for every depth
// range, not only for those whose rounding happens to keep a quad lying exactly on it.
class ShadowDepthRangeTest : public RendererTest, public ::testing::WithParamInterface<double> {};

TEST_P(ShadowDepthRangeTest, TheShadowShowsWhateverTheFarDistance) {
    CubeBeforeFloor stage(1);
    ViewPerspective(45, 1, 0.5, GetParam());
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame("far_" + std::to_string(static_cast<int>(GetParam()))), kShadowX, kMiddle,
                          {128, 128, 128}, 3));
}

INSTANTIATE_TEST_SUITE_P(FarDistances, ShadowDepthRangeTest, ::testing::Values(100.0, 160.0, 180.0, 200.0, 255.0));

}  // namespace
}  // namespace kx::render::testing
