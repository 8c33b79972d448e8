// THeightField: a grid over a rectangle of the XY plane whose heights, colours and texture
// coordinates come from expression texts of the grid point's X and Y (expression.h), or whose
// heights and colours come from a TGA image weighted by the colour texts.
#pragma once

#include <optional>
#include <string>

#include "core/asset_reader.h"
#include "scene/body.h"
#include "scene/tga_image.h"

namespace kx::scene {

class THeightField : public TBody {
  public:
    THeightField();  // Standard: the texts "0", no image, nothing generated
    THeightField(float xStart, float xEnd, float yStart, float yEnd, std::int32_t xSteps,
                 std::int32_t ySteps);

    // Steps below 1 become 1. No generation.
    void SetDimensions(float xStart, float xEnd, float yStart, float yEnd, std::int32_t xSteps,
                       std::int32_t ySteps);
    void SetFunctions(const std::string& z, const std::string& r, const std::string& g, const std::string& b,
                      const std::string& s, const std::string& t);
    // Replaces the height image: a file of another type leaves none, an unreadable one gives
    // white.
    void LoadImage(std::string_view fileName, const core::AssetReader& assets);
    void MakeHeightFieldBody();

    float XStart = 0, XEnd = 1;
    float YStart = 0, YEnd = 1;
    std::int32_t XSteps = 10, YSteps = 10;
    std::string ZFunc = "0", RFunc = "0", GFunc = "0", BFunc = "0", SFunc = "0", TFunc = "0";
    std::optional<TgaImage> image;
};

}  // namespace kx::scene
