// Every packed example runs in the real player for a number of frames, and its last frame is
// checked where its subject is: the colours of materials, the squares of a texture, a shadow on a
// floor, a body that moved, text in its place. The gallery examples advance by frames, not by the
// clock, so a run of N frames always ends on the same picture.
#include "support/display.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace kx::examples::testing {
namespace {

using kx::testing::Image;
using kx::testing::Rgba;

struct Box {
    int left, top, width, height;
};

class ExamplesTest : public kx::testing::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ::setenv("ALSOFT_DRIVERS", "null", 1);  // no sound device here: OpenAL's null output
    }

    static std::string executable(const std::string& name) {
        return std::string(KX_BINARY_DIR) + "/examples/" + name + "/" + name;
    }

    // Runs the example for `frames` frames and reads its screenshot.
    Image run(const std::string& name, int frames, const std::string& extra = "") {
        const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/examples";
        std::filesystem::create_directories(folder);
        const std::string shot = folder + "/" + name + "_" + std::to_string(frames) + ".png";
        std::filesystem::remove(shot);
        const std::string command = "'" + executable(name) + "' " + extra + " --frames " + std::to_string(frames) +
                                    " --screenshot '" + shot + "' --timeout 60";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        Image image = kx::testing::readPng(shot);
        EXPECT_GT(image.width, 0) << "no screenshot from " << command;
        return image;
    }
};

int count(const Image& image, Box box, const std::function<bool(Rgba)>& wanted) {
    int n = 0;
    for (int y = box.top; y < box.top + box.height; ++y)
        for (int x = box.left; x < box.left + box.width; ++x)
            if (x >= 0 && y >= 0 && x < image.width && y < image.height && wanted(image.at(x, y))) ++n;
    return n;
}

Box whole(const Image& image) { return {0, 0, image.width, image.height}; }

bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

int brightness(Rgba c) { return c.r + c.g + c.b; }

// The mean x of the pixels that are wanted, or -1 when there are none.
double centroidX(const Image& image, const std::function<bool(Rgba)>& wanted) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (wanted(image.at(x, y))) sum += x, ++n;
    return n == 0 ? -1 : sum / n;
}

TEST_F(ExamplesTest, TheDemoCubeStandsInTheMiddle) {
    const Image frame = run("demo", 3);
    ASSERT_GT(frame.width, 0);
    EXPECT_FALSE(near(frame.at(frame.width / 2, frame.height / 2), frame.at(4, 4), 20));
}

TEST_F(ExamplesTest, TheShowcaseShowsSkyGroundAndItsHeadsUpDisplay) {
    if (!KX_WITH_PHYSICS || !KX_WITH_SOUND) GTEST_SKIP() << "the showcase needs physics and sound";
    const Image frame = run("showcase", 40);
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    // Sky above (bodies fall through it, so most of the band, not one pixel), grass below.
    EXPECT_GT(count(frame, {0, 0, 800, 120}, [](Rgba c) { return c.b > c.r + 20 && c.b > 120; }), 800 * 120 / 2);
    const Rgba grass = frame.at(400, 520);
    EXPECT_GT(grass.g, grass.r) << grass;
    EXPECT_GT(grass.g, grass.b) << grass;
    // The line of hints at the bottom: light text added onto the dark grass.
    EXPECT_GT(count(frame, {10, 555, 700, 35}, [](Rgba c) { return brightness(c) > 550; }), 300);
    // Crates have landed in the valley: wood-brown pixels in the middle of the picture.
    EXPECT_GT(count(frame, {100, 250, 600, 250}, [](Rgba c) { return c.r > c.g + 25 && c.g > c.b + 10 && c.r > 60; }),
              2000);
}

// Played as a person plays it: the pointer clicks a crate of the first wave (they lie still when
// the first frame is drawn), W walks the camera forward, Escape ends the game; the log says what
// happened. Clicks repeat until one lands after the first frame, so a slow start is no failure.
TEST_F(ExamplesTest, TheShowcaseAnswersTheMouseAndTheKeys) {
    if (!KX_WITH_PHYSICS || !KX_WITH_SOUND) GTEST_SKIP() << "the showcase needs physics and sound";
    const std::string log = std::string(KX_BINARY_DIR) + "/examples/showcase/showcase.log";
    std::filesystem::remove(log);
    const auto logText = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string game = "'" + executable("showcase") + "' LOG --timeout 60 &";
    ASSERT_EQ(std::system(game.c_str()), 0);
    const std::string window = "$(timeout 30 xdotool search --sync --name 'kx showcase' | head -n 1)";
    bool picked = false;
    for (int attempt = 0; attempt < 40 && !picked; ++attempt) {
        std::system(("xdotool mousemove --window " + window + " 425 405 click 1; sleep 0.2").c_str());
        picked = logText().find("picked Crate") != std::string::npos;
    }
    EXPECT_TRUE(picked) << logText();
    std::system(("xdotool keydown --window " + window + " w; sleep 0.5; xdotool keyup --window " + window +
                 " w; xdotool key --window " + window + " Escape")
                    .c_str());
    for (int wait = 0; wait < 100 && logText().find("camera at") == std::string::npos; ++wait)
        std::system("sleep 0.1");
    // The last line: "score S, camera at X Y Z". Every pick counted once; the camera started at
    // z = -19 looking along +z, and W walked it forward.
    const std::string text = logText();
    const std::size_t last = text.rfind("score ");
    ASSERT_NE(text.find("camera at ", last), std::string::npos) << text;
    int score = -1, x = 0, y = 0, z = 0;
    std::string word;
    std::istringstream line(text.substr(last + 6));
    line >> score >> word >> word >> word >> x >> y >> z;
    int picks = 0;
    for (std::size_t at = text.find("picked "); at != std::string::npos; at = text.find("picked ", at + 1)) ++picks;
    EXPECT_GE(score, 1) << text;
    EXPECT_EQ(score, picks) << text;
    EXPECT_GT(z, -19) << text;
}

TEST_F(ExamplesTest, TheHierarchyShowsTheSunInTheMiddleAndItsPlanet) {
    const Image frame = run("hierarchy", 30);
    ASSERT_GT(frame.width, 0);
    const Rgba sun = frame.at(256, 192);
    EXPECT_GT(sun.r, 200) << sun;
    EXPECT_LT(sun.b, 120) << sun;
    EXPECT_GT(count(frame, whole(frame), [](Rgba c) { return c.b > c.r + 60 && c.b > 90; }), 30) << "the blue planet";
}

TEST_F(ExamplesTest, EachMaterialGivesItsSphereItsColour) {
    const Image frame = run("materials", 3);
    ASSERT_GT(frame.width, 0);
    const Rgba clay = frame.at(63, 205), plastic = frame.at(191, 205), gold = frame.at(320, 205),
               glow = frame.at(449, 205);
    EXPECT_TRUE(clay.r > 2 * clay.g && clay.r > 2 * clay.b) << clay;
    EXPECT_TRUE(plastic.g > 2 * plastic.r && plastic.g > 2 * plastic.b) << plastic;
    EXPECT_TRUE(gold.r > gold.g && gold.g > 2 * gold.b) << gold;
    EXPECT_TRUE(glow.b > 200 && glow.b > glow.r) << glow;
    // Only the shiny materials have a highlight: near-white pixels on the plastic and gold spheres.
    const auto highlight = [](Rgba c) { return brightness(c) > 600; };
    EXPECT_EQ(count(frame, {23, 150, 80, 90}, highlight), 0);
    EXPECT_GT(count(frame, {151, 150, 80, 90}, highlight), 0);
    EXPECT_GT(count(frame, {280, 150, 80, 90}, highlight), 0);
}

TEST_F(ExamplesTest, TheFloorShowsTheCheckerPictureAndTheCrateItsWood) {
    const Image frame = run("textures", 3);
    ASSERT_GT(frame.width, 0);
    const Box floor{0, 240, frame.width, 130};
    const int area = floor.width * floor.height;
    EXPECT_GT(count(frame, floor, [](Rgba c) { return c.r > 120 && c.r > 3 * c.g; }), area / 6) << "red squares";
    EXPECT_GT(count(frame, floor, [](Rgba c) { return c.r > 130 && std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 25; }),
              area / 6)
        << "white squares";
    const Rgba wood = frame.at(256, 130);
    EXPECT_TRUE(wood.r > wood.b + 20 && wood.r < 230) << wood;
}

TEST_F(ExamplesTest, TheRingCastsItsShadowHoleAndAllOnTheFloor) {
    const Image frame = run("shadows", 60);
    ASSERT_GT(frame.width, 0);
    const Rgba left = frame.at(140, 230), front = frame.at(240, 270), hole = frame.at(240, 210),
               lit = frame.at(420, 330);
    for (Rgba shadow : {left, front})
        EXPECT_LT(brightness(shadow) * 2, brightness(lit)) << shadow << " against " << lit;
    EXPECT_GT(brightness(hole) * 10, brightness(lit) * 9) << "the light through the ring's hole: " << hole;
}

TEST_F(ExamplesTest, TheArmMovesBetweenFrames) {
    const Image early = run("animation", 2), later = run("animation", 45);
    ASSERT_EQ(early.width, later.width);
    ASSERT_EQ(early.height, later.height);
    int changed = 0;
    for (int y = 0; y < early.height; ++y)
        for (int x = 0; x < early.width; ++x)
            if (!near(early.at(x, y), later.at(x, y), 30)) ++changed;
    EXPECT_GT(changed, 1500);
}

TEST_F(ExamplesTest, AllNineSolidsAreInTheirPlaces) {
    const Image frame = run("solids", 20);
    ASSERT_GT(frame.width, 0);
    const Rgba background = frame.at(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const Box cell{102 + column * 124, 62 + row * 100, 60, 60};
            EXPECT_GT(count(frame, cell, [&](Rgba c) { return !near(c, background, 12); }), 40)
                << "solid in row " << row << ", column " << column;
        }
}

TEST_F(ExamplesTest, SolidTextAndBitmapTextAreDrawn) {
    const Image frame = run("text", 10);
    ASSERT_GT(frame.width, 0);
    EXPECT_GT(count(frame, {0, 100, 512, 184}, [](Rgba c) { return c.r > 120 && c.r > 2 * c.b; }), 3000)
        << "orange 3D letters";
    EXPECT_GT(count(frame, {0, 320, 330, 64}, [](Rgba c) { return c.g > 180 && c.g > c.r + 60; }), 200)
        << "green bitmap text";
}

TEST_F(ExamplesTest, TheBallRollsIntoTheCrates) {
    if (!KX_WITH_PHYSICS) GTEST_SKIP() << "built without physics";
    const auto red = [](Rgba c) { return c.r > 120 && c.g < 60 && c.b < 60; };
    const Image start = run("physics", 2), later = run("physics", 150);
    ASSERT_GT(start.width, 0);
    ASSERT_GT(later.width, 0);
    const double before = centroidX(start, red), after = centroidX(later, red);
    ASSERT_GE(before, 0) << "the ball at the start";
    ASSERT_GE(after, 0) << "the ball later";
    EXPECT_GT(after, before + 60);
    EXPECT_GT(count(later, whole(later), [](Rgba c) { return c.r > c.b + 40 && c.g > c.b + 20 && c.r > 100; }), 500)
        << "the crates";
}

TEST_F(ExamplesTest, BothSoundsStartAndTheSourceCirclesTheListener) {
    if (!KX_WITH_SOUND) GTEST_SKIP() << "built without sound";
    const std::string log = std::string(KX_BINARY_DIR) + "/examples/sound/sound.log";
    std::filesystem::remove(log);
    const Image frame = run("sound", 30, "LOG");
    ASSERT_GT(frame.width, 0);
    EXPECT_GT(count(frame, whole(frame), [](Rgba c) { return c.r > 180 && c.g > 150 && c.b < 80; }), 100)
        << "the yellow source";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("tone and tune playing"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace kx::examples::testing
