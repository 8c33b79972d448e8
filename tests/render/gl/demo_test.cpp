// The packed demo application runs under the display and its last frame shows the solid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/display.h"
#include "support/image.h"

namespace kx::render {
namespace {

class Demo : public testing::DisplayTest {};

// In bytes the clear colour is 0.08 * 255 = 20, 0.09 * 255 = 23 and 0.12 * 255 = 31 after
// rounding. All three channels must be within 11 of these, so a red of 9 to 31 can still be
// background.
bool isBackground(const testing::Rgba& c) {
    // The demo clears to (0.08, 0.09, 0.12); anything close to it is background.
    return std::abs(c.r - 20) < 12 && std::abs(c.g - 23) < 12 && std::abs(c.b - 31) < 12;
}

TEST_F(Demo, ScreenshotShowsTheSolid) {
    const std::filesystem::path demo = std::filesystem::path(KX_BINARY_DIR) / "examples/demo/demo";
    if (!std::filesystem::exists(demo)) GTEST_SKIP() << "the demo is not packed in this build: " << demo;
    const std::string shot = testing::testOutputPath("demo");
    // A picture left by an earlier run would otherwise be read as this run's result if the demo
    // wrote none.
    std::filesystem::remove(shot);
    const std::string command = "'" + demo.string() + "' --frames 20 --screenshot '" + shot + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const testing::Image image = testing::readPng(shot);
    ASSERT_GT(image.width, 0) << "no screenshot at " << shot;

    int solid = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!isBackground(image.at(x, y))) ++solid;
    // The solid must cover more than 5 % and less than 90 % of the pixels, so neither an almost
    // empty frame nor one filled with some other colour passes.
    const int total = image.width * image.height;
    EXPECT_FALSE(isBackground(image.at(image.width / 2, image.height / 2))) << "nothing in the middle";
    EXPECT_GT(solid, total / 20) << "the solid covers too little of the frame";
    EXPECT_LT(solid, total * 9 / 10) << "the frame is not the demo's scene";
}

}  // namespace
}  // namespace kx::render
