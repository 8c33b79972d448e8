/*
 * Brings framebuffer contents and PNG files into one layout, four bytes per pixel with the top row
 * first, so lookups, checks and writing work alike on both. A drawing test reads a frame, checks
 * it with pixelNear() and then calls saveIfFailed(), which takes its file name from
 * testOutputPath(). The framebuffer functions need a current OpenGL context; the rest work on
 * memory and files.
 */
#include "support/image.h"

#include <GL/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace kx::testing {

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    // Without the int casts the bytes would be printed as characters.
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

Rgba Image::at(int x, int y) const {
    // In an image 128 wide, pixel (3, 2) starts at byte (2 * 128 + 3) * 4 = 1036. Nothing is
    // range-checked here, so callers must stay inside the picture.
    size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

Image readFramebuffer(int width, int height, unsigned buffer) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height) * 4)};
    std::vector<std::uint8_t> bottomUp(image.rgba.size());
    glReadBuffer(buffer);
    // Rows arrive without padding, matching rowBytes. This setting and the read buffer stay
    // changed in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        // Flips the rows: at height 128, row 0 is copied from source row 127 and row 127 from
        // source row 0.
        const std::uint8_t* source = bottomUp.data() + static_cast<size_t>(height - 1 - row) * rowBytes;
        std::copy(source, source + rowBytes, image.rgba.data() + static_cast<size_t>(row) * rowBytes);
    }
    return image;
}

Image readPng(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // The final 4 makes the loader deliver RGBA whatever the file holds, so the size below does
    // not depend on channels.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) return {};
    Image image{width, height, {pixels, pixels + static_cast<size_t>(width * height) * 4}};
    stbi_image_free(pixels);
    return image;
}

bool writePng(const std::string& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) !=
           0;
}

std::string testOutputPath(const std::string& name) {
    const char* fromEnvironment = std::getenv("KX_TEST_OUTPUT");
    std::filesystem::path folder = fromEnvironment != nullptr ? fromEnvironment : KX_TEST_OUTPUT_DIR;
    // With an error code the call does not throw; a folder that could not be made shows up later
    // as a failed write.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string test = "unknown";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        test = std::string(info->test_suite_name()) + "." + info->name();
    }
    for (char& c : test) {
        // Parameterised test names contain '/', which would otherwise be taken as a subfolder.
        if (c == '/') c = '_';
    }
    return (folder / (test + "_" + name + ".png")).string();
}

void saveIfFailed(const Image& image, const std::string& name) {
    // Only failures recorded so far count, so call this after the checks on the image.
    if (!::testing::Test::HasFailure()) return;
    std::string path = testOutputPath(name);
    if (writePng(path, image)) {
        std::cerr << "[ saved    ] " << path << "\n";
    }
}

::testing::AssertionResult pixelNear(const Image& image, int x, int y, Rgba expected, int tolerance) {
    // Must come before at(), which would index past the pixel data.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is outside the "
                                             << image.width << "x" << image.height << " image";
    }
    Rgba actual = image.at(x, y);
    auto near = [tolerance](std::uint8_t a, std::uint8_t b) {
        // With a tolerance of 2, 250 against 252 passes and 250 against 253 fails.
        return std::abs(int(a) - int(b)) <= tolerance;
    };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual << ", expected "
                                         << expected << " within " << tolerance;
}

}  // namespace kx::testing
