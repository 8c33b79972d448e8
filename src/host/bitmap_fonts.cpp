/*
 * Loads pairs of picture and metrics files into a table that only grows, and draws text with the
 * entry that is active. A load keeps the glyph cells in the table but only a reference to the
 * texture, so operations that need the picture resolve the active index first and the reference
 * second, and return quietly when either gives null. Carriage character and scale belong to each
 * font and take effect at the next text drawn, while a transparent colour is written into the
 * texture's own pixels.
 */
#include "host/bitmap_fonts.h"

#include "core/byte_stream.h"

#include <algorithm>
#include "scene/applied_state.h"
#include "render/gl/gl_api.h"
#include "render/static_textures.h"

namespace kx::host {
namespace {

namespace gl = render::gl;

// Metrics files are 4,096 bytes; anything far larger is not one.
constexpr std::uint64_t kLargestMetricsFile = 1 << 20;

}  // namespace

// The factory is built from the members, not the parameters, which have been moved from by then;
// assets_ and log_ must therefore stay declared before textures_.
BitmapFonts::BitmapFonts(core::AssetReader assets, WriteLog log)
    : assets_(std::move(assets)), log_(std::move(log)), textures_(assets_, core::Log(log_)) {}

// A refused load answers the same number as a successful one. With 3 fonts loaded a failure
// returns 3, and activating 3 selects nothing until a later load fills that slot.
std::uint8_t BitmapFonts::FONTLOAD(const std::string& pictureFile, const std::string& metricsFile) {
    const auto before = static_cast<std::uint8_t>(count_);
    if (count_ >= kCapacity) {
        log_("FontLoad: the font table is full (256 fonts)");
        return kCapacity - 1;
    }
    const std::optional<std::string> picture = assets_.locate(pictureFile);
    if (!picture) {
        log_("FontLoad: " + pictureFile + " not found");
        return before;
    }
    if (!assets_.locate(metricsFile)) {
        log_("FontLoad: " + metricsFile + " not found");
        return before;
    }
    // The metrics are checked before the picture becomes a texture, so a refused font leaves no
    // texture behind in the registry.
    std::string error;
    const std::optional<std::string> bytes = assets_.read(metricsFile, error, kLargestMetricsFile);
    if (!bytes) {
        log_("FontLoad: " + error);
        return before;
    }
    // Only a shorter file is refused here; extra bytes up to the read limit are accepted.
    if (bytes->size() < kFontMetricsSize) {
        log_("FontLoad: " + metricsFile + " is not a font metrics file (" + std::to_string(bytes->size()) +
             " bytes, 4096 expected)");
        return before;
    }
    auto font = std::make_unique<TFontRecord>();
    font->Glyphs = readFontMetrics(*bytes, metricsFile);
    // A picture the loader cannot read raises its error into the script here.
    render::TTexture2D* texture = textures_.NewTexture2D(pictureFile, GL_RGBA);
    if (texture == nullptr) {
        log_("FontLoad: " + pictureFile + " not found");
        return before;
    }
    font->Texture = texture->ref();
    // Slot and count change last, so an error raised earlier leaves the table as it was and every
    // index below count_ has a record.
    fonts_[static_cast<std::size_t>(count_)] = std::move(font);
    ++count_;
    return before;
}

TFontRecord* BitmapFonts::activeFont() {
    // The active index is stored unchecked, so it is compared with the count at each use.
    if (active_ >= count_) return nullptr;
    return fonts_[active_].get();
}

render::TTexture2D* BitmapFonts::textureOf(const TFontRecord& font) const {
    // A freed texture and an object of another type both end as null here.
    return dynamic_cast<render::TTexture2D*>(core::liveObject(font.Texture));
}

render::TTexture2D* BitmapFonts::FONTGETTEXTURE() {
    TFontRecord* font = activeFont();
    return font != nullptr ? textureOf(*font) : nullptr;
}

void BitmapFonts::FONTSETCARRIAGE(std::uint8_t character) {
    if (TFontRecord* font = activeFont()) font->layout.carriageChar = character;
}

void BitmapFonts::FONTSETSCALE(float scaleX, float scaleY) {
    if (TFontRecord* font = activeFont()) {
        font->layout.scaleX = scaleX;
        font->layout.scaleY = scaleY;
    }
}

void BitmapFonts::FONTSETTRANSPARENTCOLOR(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    TFontRecord* font = activeFont();
    render::TTexture2D* texture = font != nullptr ? textureOf(*font) : nullptr;
    if (texture == nullptr) return;
    for (std::int32_t slot = 0; slot < texture->imageCount(); ++slot) {
        render::TTexImage* image = texture->slot(slot);
        std::uint8_t* texel = image->pixels.data();
        const std::size_t texels = std::min(image->pixels.size() / 4, static_cast<std::size_t>(image->width) *
                                                                         static_cast<std::size_t>(image->height));
        // Colours stay untouched and alpha is overwritten both ways, so a second call with another
        // colour makes the texels of the first one opaque again.
        for (std::size_t i = 0; i < texels; ++i, texel += 4)
            texel[3] = texel[0] == r && texel[1] == g && texel[2] == b ? 0 : 255;
    }
    texture->Compile();
}

void BitmapFonts::WRITE(const std::string& text) {
    TFontRecord* font = activeFont();
    render::TTexture2D* texture = font != nullptr ? textureOf(*font) : nullptr;
    if (texture == nullptr) return;
    texture->Display();
    gl::glBegin(GL_QUADS);
    // Corners arrive in fours, one group per quad, as GL_QUADS expects.
    for (const TextVertex& corner : layoutText(font->Glyphs, font->layout, text)) {
        gl::glTexCoord2f(corner.s, corner.t);
        gl::glVertex2f(corner.x, corner.y);
    }
    gl::glEnd();
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    // The unbinding happened behind the cache's back: the next texture display must bind again.
    scene::AppliedState& applied = scene::appliedState();
    applied.textures[static_cast<std::size_t>(applied.currentUnit)] = 0;
}

}  // namespace kx::host
