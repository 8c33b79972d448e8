// Reads arbitrary bytes as the TGA height image of a height field, then samples every grid point
// of a small field from it: a malformed file gives no image, a valid one only in-range texels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scene/height_field.h"
#include "scene/tga_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = kx::scene::decodeTga(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!image) return 0;
    kx::scene::THeightField field;
    field.SetDimensions(0, 1, 0, 1, 3, 2);
    field.image = std::move(image);
    field.SetFunctions("1", "1", "1", "1", "", "");
    field.MakeHeightFieldBody();
    return 0;
}
