/*
 * Decodes one kind of TGA image, true colour with 32 bits per pixel, into a flat RGBA byte array.
 * The header is read strictly in sequence, since each read or skip moves the reader on to the next
 * field. Read errors of the stream end as an empty result, not as an exception.
 */
#include "scene/tga_image.h"

#include <string>

#include "core/byte_stream.h"

namespace kx::scene {

namespace {

constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kBitsPerPixel = 32;

}  // namespace

std::optional<TgaImage> decodeTga(std::string_view bytes) {
    try {
        core::ByteReader in(bytes, "TGA image");
        const auto idLength = in.read<std::uint8_t>("id length");
        const auto colourMapType = in.read<std::uint8_t>("colour-map type");
        const auto imageType = in.read<std::uint8_t>("image type");
        in.skip(2, "colour-map start");
        const auto colourMapLength = in.read<std::uint16_t>("colour-map length");
        const auto colourMapBits = in.read<std::uint8_t>("colour-map entry size");
        in.skip(4, "origin");
        const auto width = in.read<std::uint16_t>("width");
        const auto height = in.read<std::uint16_t>("height");
        const auto depth = in.read<std::uint8_t>("pixel depth");
        in.skip(1, "descriptor");
        if (imageType != kTrueColour || depth != kBitsPerPixel || width == 0 || height == 0)
            return std::nullopt;
        in.skip(idLength, "image id");
        // A true-colour file may still carry a colour map ahead of its pixels. Entry sizes round
        // up to whole bytes: 256 entries of 15 bits take 512 bytes.
        if (colourMapType != 0)
            in.skip(static_cast<std::size_t>(colourMapLength) * ((colourMapBits + 7) / 8), "colour map");
        TgaImage image;
        image.width = width;
        image.height = height;
        // Widened before multiplying, as 65535 x 65535 x 4 does not fit 32 bits.
        const std::string_view texels = in.bytes(static_cast<std::size_t>(width) * height * 4, "pixels");
        image.rgba.assign(texels.begin(), texels.end());
        for (std::size_t k = 0; k < image.rgba.size(); k += 4)
            std::swap(image.rgba[k], image.rgba[k + 2]);  // blue-green-red-alpha to red-green-blue-alpha
        return image;
    } catch (const core::StreamError&) {
        return std::nullopt;
    }
}

std::optional<TgaImage> loadTga(std::string_view fileName, const core::AssetReader& assets) {
    std::string error;
    const std::optional<std::string> file = assets.read(fileName, error);
    // White and opaque, since every byte is 0xFF, alpha included.
    if (!file) return TgaImage{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0xFF)};
    return decodeTga(*file);
}

}  // namespace kx::scene
