// The framework's bitmap fonts: the table of loaded fonts, the active font and the operations
// scripts call on them (FONTLOAD ... WRITE). A font is a picture, made a 2D texture of the texture
// registry, and the glyph table of its metrics file (font_metrics.h); WRITE draws a text with the
// active font as one batch of textured quads at the origin of the current transformation.
//
// Fonts stay for the life of the process. The texture belongs to the texture registry; a font
// only refers to it, so a texture that the script frees leaves its font without a picture, and
// the operations that need the picture then do nothing.
#pragma once

#include "core/asset_reader.h"
#include "render/texture_factory.h"
#include "core/object.h"
#include "host/font_layout.h"
#include "host/font_metrics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kx::host {

struct TFontRecord {
    core::ObjectRef Texture = 0;  // a render::TTexture2D of the texture registry
    FontLayout layout;            // CarriageChar, ScaleX, ScaleY
    GlyphTable Glyphs;
};

class BitmapFonts {
  public:
    static constexpr std::int32_t kCapacity = 256;
    using WriteLog = std::function<void(std::string_view line)>;

    // Pictures become textures through the texture registry's factory, which reports pictures it
    // cannot use to the same log.
    BitmapFonts(core::AssetReader assets, WriteLog log);

    // The font count before the call, which is the new font's index when the load succeeds. A full
    // table refuses the load with a log line and answers 255.
    std::uint8_t FONTLOAD(const std::string& pictureFile, const std::string& metricsFile);
    void FONTACTIVATE(std::uint8_t index) { active_ = index; }
    render::TTexture2D* FONTGETTEXTURE();
    void FONTSETCARRIAGE(std::uint8_t character);
    void FONTSETSCALE(float scaleX, float scaleY);
    // Alpha 0 for the texels of exactly that colour, 255 for all others, in every image of the
    // active font's texture; then the texture is uploaded again.
    void FONTSETTRANSPARENTCOLOR(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void WRITE(const std::string& text);

    std::int32_t count() const { return count_; }
    std::uint8_t activeIndex() const { return active_; }

  private:
    TFontRecord* activeFont();
    render::TTexture2D* textureOf(const TFontRecord& font) const;

    core::AssetReader assets_;
    WriteLog log_;
    render::TextureFactory textures_;
    std::array<std::unique_ptr<TFontRecord>, kCapacity> fonts_;
    std::int32_t count_ = 0;
    std::uint8_t active_ = 0;
};

}  // namespace kx::host
