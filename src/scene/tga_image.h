// The height images of height fields: uncompressed 32-bit TGA files, read as the texture loader
// of the renderer reads them (the scene library does not depend on the renderer). The stored rows
// are taken in file order, whatever the header's origin bit says, and every texel becomes red,
// green, blue, alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/asset_reader.h"

namespace kx::scene {

struct TgaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4

    // The four bytes of a texel (row 0 is the first stored row).
    const std::uint8_t* texel(std::int32_t column, std::int32_t row) const {
        return rgba.data() + 4 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(column));
    }
};

// The image of a file's bytes; nothing for another image type or depth, a zero size, or a file
// shorter than its header announces.
std::optional<TgaImage> decodeTga(std::string_view bytes);

// A file that cannot be read gives a white 16 x 16 image; one that does not decode gives nothing.
std::optional<TgaImage> loadTga(std::string_view fileName, const core::AssetReader& assets);

}  // namespace kx::scene
