// Lens flares: the table's order and limits, flares that follow their shaders' lifetime, and
// the occlusion test that hides a flare behind what was drawn in front of its light.
#include <gtest/gtest.h>

#include <memory>

#include "render/lens_flares.h"
#include "render/lights.h"
#include "render/renderer.h"
#include "renderer_fixture.h"
#include "scene/renderer_state.h"
#include "scene/shader.h"

namespace kx::render::testing {
namespace {

using kx::testing::pixelNear;

// The lights in the drawing tests stand straight ahead of the eye, so their flare is centred on
// this pixel.
constexpr int kMiddle = RendererTest::kSize / 2;

// Reads the table in slot order. The result of lightFlares is used without a null check, so light
// must be a valid index.
std::vector<float> positions(std::int32_t light) {
    std::vector<float> result;
    const LightFlares* flares = lightFlares(light);
    for (std::int32_t slot = 0; slot < flares->count; ++slot)
        result.push_back(flares->flares[static_cast<std::size_t>(slot)].position);
    return result;
}

class LensFlareTableTest : public ::testing::Test {
  protected:
    // The flare table is global and outlives the test, so light 3 is emptied here, while the
    // shader its flares refer to still exists.
    void TearDown() override { LightRemoveFlares(3); }
    scene::TShader shader;
};

TEST_F(LensFlareTableTest, FlaresStaySortedAndEqualPositionsGoBehind) {
    // The return value is the slot the flare went into. 0.5 enters the empty table at 0, 0.2 goes
    // in front of it at 0, and the second 0.5 goes behind its equal at 2.
    EXPECT_EQ(LightAddFlare(3, &shader, 0.5f, 1, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(LightAddFlare(3, &shader, 0.2f, 1, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(LightAddFlare(3, &shader, 0.5f, 2, 1, 1, 1, 1, 1), 2);
    EXPECT_EQ(positions(3), (std::vector<float>{0.2f, 0.5f, 0.5f}));
    // The positions alone cannot tell the two flares at 0.5 apart; the half width of 2 marks the
    // one added last.
    EXPECT_EQ(lightFlares(3)->flares[2].halfWidth, 2);
    LightRemoveFlare(3, 0);
    LightRemoveFlare(3, 7);   // beyond the count
    LightRemoveFlare(3, -1);  // negative
    EXPECT_EQ(positions(3), (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(LensFlareTableTest, AddingIsRefusedWhenFullWithoutShaderOrLight) {
    for (int i = 0; i < LightFlares::kCapacity; ++i)
        ASSERT_EQ(LightAddFlare(3, &shader, 0, 1, 1, 1, 1, 1, 1), i);
    // A full table answers 16 and not -1, which is kept for a missing shader or a light outside
    // the range.
    EXPECT_EQ(LightAddFlare(3, &shader, 0, 1, 1, 1, 1, 1, 1), 16);
    LightRemoveFlares(3);
    EXPECT_EQ(LightAddFlare(3, nullptr, 0, 1, 1, 1, 1, 1, 1), -1);
    for (const int light : {-1, 8})
        EXPECT_EQ(LightAddFlare(light, &shader, 0, 1, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(lightFlares(3)->count, 0);
}

TEST_F(LensFlareTableTest, RemovingAllFlaresAlsoEndsTheOcclusionTest) {
    // The occlusion rectangle can be set before the light has any flares.
    LightFlareOcclusion(3, 4, 4);
    LightAddFlare(3, &shader, 0, 1, 1, 1, 1, 1, 1);
    LightRemoveFlares(3);
    EXPECT_EQ(lightFlares(3)->occlusionWidth, 0);
    EXPECT_EQ(lightFlares(3)->count, 0);
}

TEST_F(LensFlareTableTest, ADestroyedShaderLeavesTheTableAndTheOthersKeepTheirOrder) {
    auto doomed = std::make_unique<scene::TShader>();
    LightAddFlare(3, &shader, 0.1f, 1, 1, 1, 1, 1, 1);
    // The doomed shader is used twice, with a surviving flare in between, so removing just its
    // first flare or a whole run would be noticed.
    LightAddFlare(3, doomed.get(), 0.2f, 1, 1, 1, 1, 1, 1);
    LightAddFlare(3, &shader, 0.3f, 1, 1, 1, 1, 1, 1);
    LightAddFlare(3, doomed.get(), 0.4f, 1, 1, 1, 1, 1, 1);
    doomed.reset();
    EXPECT_EQ(positions(3), (std::vector<float>{0.1f, 0.3f}));
}

struct FlareCase {
    const char* name;
    float occluderHalfSize;  // 0: none
    // 0 switches the occlusion test off.
    std::int32_t occlusionHalfSize;
    bool directional;
    Rgba middle;
};

class LensFlareDrawTest : public RendererTest, public ::testing::WithParamInterface<FlareCase> {};

// A green flare at a light straight ahead; a red square may stand between the eye and the light.
TEST_P(LensFlareDrawTest, FlareAtTheLight) {
    const FlareCase& c = GetParam();
    scene::TShader untextured;
    Square occluder({1, 0, 0, 1});
    // At z = -5 the square stands halfway to the light at z = -10.
    occluder.SetPos(0, 0, -5);
    occluder.halfSize = c.occluderHalfSize;
    if (c.occluderHalfSize > 0) scene::ShowObj(&occluder);
    if (c.directional)
        LightDirection(0, 0, 0, -10);
    else
        LightPosition(0, 0, 0, -10);
    // The flare is pure green and is added to what is already there: over the red square it gives
    // yellow, and a dimmed flare leaves a smaller green value.
    LightAddFlare(0, &untextured, 0, 1, 1, 0, 1, 0, 1);
    LightFlareOcclusion(0, c.occlusionHalfSize, c.occlusionHalfSize);
    kxDrawScene();
    EXPECT_TRUE(pixelNear(frame(c.name), kMiddle, kMiddle, c.middle));
    // The shader is local to this test, so its flare is taken out of the global table before it
    // goes.
    LightRemoveFlares(0);
}

// The flare's brightness is the visible share of the rectangle. In the partly hidden case 62 x 62
// = 3844 of 128 x 128 = 16384 samples are covered, which leaves 0.765 and a green of 195. The
// directional light expects black, since no flare is drawn for it.
INSTANTIATE_TEST_SUITE_P(
    Occlusion, LensFlareDrawTest,
    ::testing::Values(FlareCase{"in_the_open", 0, 4, false, {0, 255, 0}},
                      FlareCase{"hidden", 1, 4, false, {255, 0, 0}},
                      FlareCase{"no_occlusion_test", 1, 0, false, {255, 255, 0}},
                      // Far more samples than one read takes: the rectangle is clamped to the
                      // 128 x 128 around the light, of which the occluder hides 62 x 62 pixels.
                      FlareCase{"huge_rectangle_partly_hidden", 1, 500, false, {255, 195, 0}},
                      FlareCase{"huge_rectangle_hidden", 10, 500, false, {255, 0, 0}},
                      FlareCase{"directional_light", 0, 0, true, {0, 0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kx::render::testing
