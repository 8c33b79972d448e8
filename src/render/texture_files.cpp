/*
 * Decodes the bytes of a file into a pixel record, or returns null with the reason in error. Sizes
 * given by the file are checked before the pixel memory is allocated, and the TGA and raw decoders
 * also compare them with the bytes present. decodePicture relies on stb_image and fits the result
 * to texture sizes through textureSide and stretch; the other decoders keep the size of the file.
 * The raw decoders turn a StreamError from the byte reader into the error text.
 */
#include "render/texture_files.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/byte_stream.h"

namespace kx::render {
namespace {

// Skipped unread at the front of both raw formats; the dimensions follow directly as 32-bit
// integers.
constexpr std::size_t kRawHeaderSize = 4096;
// The fixed part of a TGA file; the image ID, the colour map and the pixels follow in that order.
constexpr std::size_t kTgaHeaderSize = 18;

// Owns the buffer stb_image allocates and frees it on each return from decodePicture; freeing null
// does nothing.
struct StbPixels {
    stbi_uc* data = nullptr;
    ~StbPixels() { stbi_image_free(data); }
};

// Nearest-neighbour copy of a width × height RGBA picture onto the record's size.
void stretch(const std::uint8_t* source, std::int32_t width, std::int32_t height, TTexImage& image) {
    const auto sourceRow = static_cast<std::size_t>(width) * 4;
    for (std::int32_t y = 0; y < image.height; ++y) {
        // The product is taken in 64 bits so that large pictures do not overflow, and the result
        // stays below height. From 300 rows to 512, row 511 reads 511 * 300 / 512 = 299, the last
        // source row.
        const auto sy = static_cast<std::size_t>(std::int64_t{y} * height / image.height);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        const std::uint8_t* row = source + sy * sourceRow;
        for (std::int32_t x = 0; x < image.width; ++x, out += 4) {
            const auto sx = static_cast<std::size_t>(std::int64_t{x} * width / image.width);
            std::memcpy(out, row + sx * 4, 4);
        }
    }
}

// Each byte becomes unsigned first, since a signed char of 0x80 or more would spread its sign into
// the upper bits. The bytes 00 01 give 256. The caller makes sure offset + 1 lies inside bytes.
std::uint16_t littleEndian16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
}

}  // namespace

// The smallest power of two not below side, capped at limit: 300 gives 512 under a limit of 1024,
// and 256 under a limit of 256. The result is at least 1, even for a side or limit of 0. Counting
// in 64 bits lets power reach 2^31 without overflow.
std::int32_t textureSide(std::int32_t side, std::int32_t limit) {
    std::int64_t power = 1;
    while (power < side && power < limit)
        power *= 2;
    return static_cast<std::int32_t>(std::min<std::int64_t>(power, std::max(limit, 1)));
}

std::unique_ptr<TTexImage> decodePicture(std::string_view file, std::int32_t sizeLimit, std::string& error) {
    // stb_image takes the length as an int, so a larger file could not be passed whole.
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "picture file too large";
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const int length = static_cast<int>(file.size());
    int width = 0, height = 0, channels = 0;
    // Only the picture's header is read here, so the size can be refused before the full decode
    // allocates memory for it.
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
        error = std::string("not a picture that can be read (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    const std::optional<std::size_t> size = pixelBytes(width, height);
    if (width <= 0 || height <= 0 || !size || *size > kMaxPictureBytes) {
        error = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused";
        return nullptr;
    }
    StbPixels decoded;
    // The final 4 asks for RGBA whatever the file holds, matching the four bytes per pixel of the
    // record; channels still receives the file's own count.
    decoded.data = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (decoded.data == nullptr) {
        error = std::string("picture could not be decoded (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    // Each side is fitted on its own, so proportions can change: 640 × 480 under a limit of 2048
    // becomes 1024 × 512.
    auto image = std::make_unique<TTexImage>(textureSide(width, sizeLimit), textureSide(height, sizeLimit));
    if (image->width == width && image->height == height)
        std::memcpy(image->pixels.data(), decoded.data, image->pixels.size());
    else
        stretch(decoded.data, width, height, *image);
    // Pictures are opaque textures.
    for (std::size_t i = 3; i < image->pixels.size(); i += 4)
        image->pixels[i] = 0xFF;
    return image;
}

std::unique_ptr<TTexImage> decodeTga(std::string_view file, std::string& error) {
    if (file.size() < kTgaHeaderSize) {
        error = "TGA header cut short";
        return nullptr;
    }
    const auto idLength = static_cast<std::uint8_t>(file[0]);
    const auto colorMapType = static_cast<std::uint8_t>(file[1]);
    const auto imageType = static_cast<std::uint8_t>(file[2]);
    const std::uint16_t mapLength = littleEndian16(file, 5);
    const auto mapEntryBits = static_cast<std::uint8_t>(file[7]);
    const std::uint16_t width = littleEndian16(file, 12);
    const std::uint16_t height = littleEndian16(file, 14);
    const auto bitsPerPixel = static_cast<std::uint8_t>(file[16]);
    if (imageType != 2 || bitsPerPixel != 32) {
        error = "only uncompressed 32-bit TGA files are read (type " + std::to_string(imageType) + ", " +
                std::to_string(bitsPerPixel) + " bits)";
        return nullptr;
    }
    if (width == 0 || height == 0) {
        error = "TGA of zero size";
        return nullptr;
    }
    std::uint64_t offset = kTgaHeaderSize + idLength;
    // A true-colour file may still carry a colour map, which lies before the pixels. Entry sizes
    // round up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
    if (colorMapType != 0) offset += std::uint64_t{mapLength} * ((mapEntryBits + 7u) / 8u);
    // 64 bits are needed: 65535 × 65535 pixels take about 17 billion bytes. Bytes after the pixels
    // are ignored.
    const std::uint64_t texels = std::uint64_t{width} * height * 4;
    if (offset + texels > file.size()) {
        error = "TGA pixels cut short";
        return nullptr;
    }
    auto image = std::make_unique<TTexImage>(width, height);
    std::memcpy(image->pixels.data(), file.data() + offset, static_cast<std::size_t>(texels));
    // TGA stores blue, green, red, alpha; swapping the first and third byte gives RGBA. Alpha
    // stays as stored, unlike in decodePicture.
    for (std::size_t i = 0; i < image->pixels.size(); i += 4)
        std::swap(image->pixels[i], image->pixels[i + 2]);
    return image;
}

std::unique_ptr<TTexBox> decodeRawVolume(std::string_view file, std::string& error) {
    try {
        core::ByteReader in(file, "raw volume");
        in.skip(kRawHeaderSize, "header");
        const auto width = in.read<std::int32_t>("width");
        const auto height = in.read<std::int32_t>("height");
        const auto depth = in.read<std::int32_t>("depth");
        const std::optional<std::size_t> size = pixelBytes(width, height, depth);
        // fail leaves by an exception, so size is used below only when it holds a value.
        if (width <= 0 || height <= 0 || depth <= 0 || !size) in.fail("size", "refused");
        // Checked before the box is allocated: a short file that claims 256 × 256 × 256 does not
        // cost 64 MiB.
        if (*size > in.remaining()) in.fail("texels", "cut short");
        auto box = std::make_unique<TTexBox>(width, height, depth);
        std::memcpy(box->pixels.data(), in.bytes(*size).data(), *size);
        return box;
    } catch (const core::StreamError& refused) {
        error = refused.what();
        return nullptr;
    }
}

std::unique_ptr<TTexCube> decodeRawCube(std::string_view file, std::string& error) {
    try {
        core::ByteReader in(file, "raw cube map");
        in.skip(kRawHeaderSize, "header");
        const auto side = in.read<std::int32_t>("side");
        const std::optional<std::size_t> face = pixelBytes(side, side);
        // Testing one face against a sixth of the limit keeps the whole cube within it and the
        // product *face * 6 from overflowing.
        if (side <= 0 || !face || *face > kMaxPixelBytes / 6) in.fail("side", "refused");
        if (*face * 6 > in.remaining()) in.fail("faces", "cut short");
        auto cube = std::make_unique<TTexCube>(side);
        // Each call of bytes moves the reader on, so the faces are taken one after another in the
        // order they stand in the file.
        for (Pixels& pixels : cube->faces)
            std::memcpy(pixels.data(), in.bytes(*face).data(), *face);
        return cube;
    } catch (const core::StreamError& refused) {
        error = refused.what();
        return nullptr;
    }
}

}  // namespace kx::render
