// Pixels read back from OpenGL, checks on them, and PNG files of frames whose test failed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kx::testing {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c);

// An RGBA picture, top row first (as it looks on screen, unlike glReadPixels).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Rgba at(int x, int y) const;
};

// Reads the current context's colour buffer (GL_BACK by default: under Xvfb the front buffer reads
// black after a swap, so read before swapping).
Image readFramebuffer(int width, int height, unsigned buffer = 0x0405 /* GL_BACK */);

Image readPng(const std::string& path);  // empty image when the file cannot be read
bool writePng(const std::string& path, const Image& image);

// <build>/test-output/<Suite>.<Test>_<name>.png; the folder is created.
std::string testOutputPath(const std::string& name);

// Writes the image under testOutputPath(name) when the running test has failed so far, and says
// where in the test log.
void saveIfFailed(const Image& image, const std::string& name);

// Passes when every channel of the pixel at (x, y), counted from the top left, is within
// tolerance of the expected colour (alpha is not compared).
::testing::AssertionResult pixelNear(const Image& image, int x, int y, Rgba expected, int tolerance = 2);

}  // namespace kx::testing
