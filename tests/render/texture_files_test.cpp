// The texture file decoders: pictures written by stb_image_write in three formats, 32-bit TGA
// files and the raw volume and cube-map files, and the refusal of every malformed kind.
#include "render/texture_files.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace kx::render {
namespace {

// A w × h RGBA picture: the top row red, the bottom row blue, everything else green, alpha 0.
std::vector<std::uint8_t> bands(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = y == 0 ? 255 : 0;
            p[1] = y != 0 && y != h - 1 ? 255 : 0;
            p[2] = y == h - 1 ? 255 : 0;
            // Fully transparent, so an alpha of 255 after decoding has to come from the decoder.
            p[3] = 0;
        }
    return rgba;
}

// The picture in the given format, as its file bytes.
std::string pictureFile(const std::string& format, int w, int h) {
    const std::vector<std::uint8_t> rgba = bands(w, h);
    // The process id keeps test processes running at the same time out of each other's files;
    // within one process the name is free again after the remove below.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kx_picture_" + std::to_string(::getpid()) + "." + format);
    const std::string name = path.string();
    if (format == "png") stbi_write_png(name.c_str(), w, h, 4, rgba.data(), w * 4);
    if (format == "bmp") stbi_write_bmp(name.c_str(), w, h, 4, rgba.data());
    if (format == "jpg") stbi_write_jpg(name.c_str(), w, h, 4, rgba.data(), 95);
    std::string bytes = kx::testing::readFile(path);
    std::filesystem::remove(path);
    return bytes;
}

std::array<std::uint8_t, 4> texel(const TTexImage& image, int x, int y) {
    std::array<std::uint8_t, 4> t{};
    std::memcpy(t.data(), &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4], 4);
    return t;
}

// Resampling and JPEG shift colours a little, so 24 steps either way pass: 231 counts as 255, 230
// does not. The byte is widened to int before subtracting, so the difference may be negative.
bool near(std::uint8_t value, int expected) {
    return std::abs(value - expected) <= 24;
}

TEST(PictureFiles, EveryFormatBecomesAPowerOfTwoOpaqueImageTopRowFirst) {
    for (const std::string format : {"png", "bmp", "jpg"}) {
        SCOPED_TRACE(format);
        const std::string file = pictureFile(format, 300, 100);
        ASSERT_FALSE(file.empty());
        std::string error;
        const auto large = decodePicture(file, 1024, error);
        ASSERT_NE(large, nullptr) << error;
        EXPECT_EQ(large->width, 512);
        EXPECT_EQ(large->height, 128);
        // The limit applies to each side by itself, so 300 stops at 256 while 100 still becomes
        // 128 and the proportions change.
        const auto capped = decodePicture(file, 256, error);
        ASSERT_NE(capped, nullptr);
        EXPECT_EQ(capped->width, 256);
        EXPECT_EQ(capped->height, 128);
        const auto top = texel(*large, 200, 0), middle = texel(*large, 10, 64),
                   bottom = texel(*large, 500, 127);
        EXPECT_TRUE(near(top[0], 255) && near(top[1], 0) && near(top[2], 0));
        EXPECT_TRUE(near(middle[1], 255) && near(middle[0], 0));
        EXPECT_TRUE(near(bottom[2], 255) && near(bottom[1], 0));
        EXPECT_EQ(top[3], 255);
        EXPECT_EQ(middle[3], 255);
    }
}

TEST(PictureFiles, SidesRoundUpToPowersOfTwoWithinTheLimit) {
    EXPECT_EQ(textureSide(1, 256), 1);
    EXPECT_EQ(textureSide(3, 256), 4);
    EXPECT_EQ(textureSide(256, 256), 256);
    // Rounding up would give 512, above the limit, so the limit wins; 2049 stops at 2048 in the
    // same way.
    EXPECT_EQ(textureSide(257, 256), 256);
    EXPECT_EQ(textureSide(300, 1024), 512);
    EXPECT_EQ(textureSide(2049, 2048), 2048);
}

TEST(PictureFiles, WhatIsNoPictureIsRefusedWithAReason) {
    std::string error;
    EXPECT_EQ(decodePicture("", 256, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(decodePicture("not a picture at all", 256, error), nullptr);
    const std::string png = pictureFile("png", 8, 8);
    // The file still starts as a PNG, so the refusal has to come from the missing rest.
    EXPECT_EQ(decodePicture(png.substr(0, png.size() / 2), 256, error), nullptr);
    // A BMP header announcing 20000 x 20000 pixels is refused before anything is decoded.
    std::string huge = pictureFile("bmp", 8, 8);
    // Little-endian 0x00004E20, which is 20000; a BMP header keeps the width at byte 18 and the
    // height at byte 22.
    const unsigned char side[4] = {0x20, 0x4E, 0x00, 0x00};
    std::memcpy(huge.data() + 18, side, 4);
    std::memcpy(huge.data() + 22, side, 4);
    EXPECT_EQ(decodePicture(huge, 256, error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

// A 32-bit uncompressed TGA of w × h texels (blue, green, red, alpha as stored), with an image ID
// and, when asked, a colour map in front of the pixels.
std::string tgaFile(int w, int h, int type = 2, int bits = 32, bool colorMap = false) {
    std::string file(18, '\0');
    file[0] = 3;  // ID length
    file[1] = colorMap ? 1 : 0;
    file[2] = static_cast<char>(type);
    file[5] = colorMap ? 2 : 0;   // two colour-map entries ...
    file[7] = colorMap ? 24 : 0;  // ... of 3 bytes
    file[12] = static_cast<char>(w & 0xFF), file[13] = static_cast<char>(w >> 8);
    file[14] = static_cast<char>(h & 0xFF), file[15] = static_cast<char>(h >> 8);
    file[16] = static_cast<char>(bits);
    file += "ID!";
    if (colorMap) file += std::string(6, 'm');
    // Alpha counts the texels, so a test can tell which one it got; it wraps after 255.
    for (int i = 0; i < w * h; ++i)
        file += std::string{char(10), char(20), char(30), static_cast<char>(i)};
    return file;
}

TEST(TgaFiles, PixelsComeAsStoredWithRedAndBlueSwapped) {
    // The colour map puts 6 more bytes before the pixels; a decoder that did not skip them would
    // read shifted channels.
    for (const bool colorMap : {false, true}) {
        std::string error;
        const auto image = decodeTga(tgaFile(4, 2, 2, 32, colorMap), error);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(image->width, 4);
        EXPECT_EQ(image->height, 2);
        // Texel (1, 1) is number 1 * 4 + 1 = 5, hence alpha 5, and the stored 10, 20, 30 comes out
        // as 30, 20, 10.
        EXPECT_EQ(texel(*image, 1, 1), (std::array<std::uint8_t, 4>{30, 20, 10, 5}));
    }
}

TEST(TgaFiles, OtherKindsShortFilesAndEmptyImagesAreRefused) {
    struct Case {
        const char* what;
        std::string file;
    };
    const std::string good = tgaFile(4, 4);
    // Each file departs from a valid one in a single point, so a failure here points to one rule.
    const Case cases[] = {
        {"24 bits", tgaFile(4, 4, 2, 24)},       {"run-length", tgaFile(4, 4, 10, 32)},
        {"colour-mapped", tgaFile(4, 4, 1, 32)}, {"zero width", tgaFile(0, 4)},
        {"zero height", tgaFile(4, 0)},          {"short header", good.substr(0, 17)},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(decodeTga(c.file, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The good file has 18 + 3 + 4 * 4 * 4 = 85 bytes, and cutting it anywhere, in header, image
    // ID or pixels, must be refused.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::string error;
        EXPECT_EQ(decodeTga(good.substr(0, length), error), nullptr) << length;
    }
}

// These 4096 bytes come before the sizes. Their content is arbitrary but not zero, so sizes read
// from there would be absurd rather than empty.
std::string rawHeader() {
    return std::string(4096, 'h');
}

// Appends the value low byte first whatever the host's byte order. The cast to unsigned keeps the
// shifts well defined for negatives: -2 becomes FE FF FF FF.
void appendInt(std::string& file, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// texelBytes is given apart from the sides, so a test can make the file contradict its own sizes.
std::string volumeFile(std::int32_t w, std::int32_t h, std::int32_t d, std::size_t texelBytes) {
    std::string file = rawHeader();
    appendInt(file, w), appendInt(file, h), appendInt(file, d);
    for (std::size_t i = 0; i < texelBytes; ++i)
        file += static_cast<char>(i);
    return file;
}

std::string cubeFile(std::int32_t side, std::size_t texelBytes) {
    std::string file = rawHeader();
    appendInt(file, side);
    for (std::size_t i = 0; i < texelBytes; ++i)
        file += static_cast<char>(i / 16);  // each 2 x 2 face in its own shade
    return file;
}

TEST(RawFiles, VolumesAndCubeMapsReadTheirTexels) {
    std::string error;
    const auto box = decodeRawVolume(volumeFile(2, 3, 4, 2 * 3 * 4 * 4), error);
    ASSERT_NE(box, nullptr) << error;
    EXPECT_EQ(box->depth, 4);
    EXPECT_EQ(box->pixels[95], 95);
    const auto cube = decodeRawCube(cubeFile(2, 6 * 16), error);
    ASSERT_NE(cube, nullptr) << error;
    EXPECT_EQ(cube->size, 2);
    // A 2 x 2 face takes 16 bytes, so face 5 begins at byte 80, whose value is 80 / 16 = 5.
    EXPECT_EQ(cube->faces[5][0], 5);
}

TEST(RawFiles, ShortFilesAndImpossibleSizesAreRefused) {
    struct Case {
        const char* what;
        std::string file;
        bool volume;
    };
    // 2 x 2 x 2 texels need 32 bytes, so 31 is one short. Width -2 comes with 64 bytes, more than
    // enough, leaving only the sign to object to. Three sides of 0x7FFFFFFF multiply to about
    // 2^93, and a cube side of 2^30 needs 6 * 2^62 bytes: neither fits 64 bits, so a wrapped size
    // must not pass as small.
    const Case cases[] = {
        {"volume short by one byte", volumeFile(2, 2, 2, 31), true},
        {"volume of zero depth", volumeFile(2, 2, 0, 0), true},
        {"volume of negative width", volumeFile(-2, 2, 2, 64), true},
        {"volume beyond 64-bit overflow", volumeFile(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 16), true},
        {"volume without header", std::string(100, 'x'), true},
        {"cube short by one face", cubeFile(2, 5 * 16), false},
        {"cube of side 0", cubeFile(0, 0), false},
        {"cube of huge side", cubeFile(0x40000000, 16), false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check.
        std::string error;
        const bool refused =
            c.volume ? decodeRawVolume(c.file, error) == nullptr : decodeRawCube(c.file, error) == nullptr;
        EXPECT_TRUE(refused) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kx::render
