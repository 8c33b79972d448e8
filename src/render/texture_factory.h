// The registry functions that make textures: from picture files (1D, 2D), raw volume and cube-map
// files, six TGA faces, and the dynamic and default kinds. File names go through the asset reader
// (case-insensitive components, "\" separators, packaged files); what cannot be used is logged
// under "Texture" with the file in brackets.
#pragma once

#include <cstdint>
#include <string>

#include "core/asset_reader.h"
#include "core/log.h"
#include "render/dynamic_textures.h"
#include "render/static_textures.h"

namespace kx::render {

class TextureFactory {
  public:
    TextureFactory(core::AssetReader assets, core::Log log)
        : assets_(std::move(assets)), log_(std::move(log)) {}

    // Null when the file is missing. A file that is no picture raises an error naming it.
    TTexture1D* NewTexture1D(const std::string& fileName, std::int32_t components) const;
    TTexture2D* NewTexture2D(const std::string& fileName, std::int32_t components) const;
    // Null when the file is missing or refused.
    TTexture3D* NewTexture3D(const std::string& fileName, std::int32_t components) const;
    TTextureCubemap* NewTextureCubemap(const std::string& fileName, std::int32_t components) const;
    // Faces +X, −X, +Y, −Y, +Z, −Z; a missing file is a white 16 × 16 face; null unless all six are
    // square TGA pictures of one size.
    TTextureCubemap* NewTextureCubemapFromTGAs(const std::string& f1, const std::string& f2,
                                               const std::string& f3, const std::string& f4,
                                               const std::string& f5, const std::string& f6,
                                               std::int32_t components) const;
    // Also entered in the dynamic-texture list; null (and logged) when that list is full.
    TDynamicTexture2D* NewDynamicTexture2D(std::int32_t width, std::int32_t height,
                                           std::int32_t components) const;
    TDynamicTextureCubemap* NewDynamicTextureCubeMap(std::int32_t side, std::int32_t components) const;
    TTextureDefault* NewTextureDefault() const;

  private:
    // The file's bytes, or nothing (logged).
    std::optional<std::string> read(const std::string& fileName) const;
    void refuse(const std::string& fileName, const std::string& why) const;
    std::unique_ptr<TTexImage> loadPicture(const std::string& fileName) const;
    template <typename Texture, typename Record>
    Texture* loadRaw(const std::string& fileName, std::int32_t components,
                     std::unique_ptr<Record> (*decode)(std::string_view, std::string&)) const;
    template <typename T>
    T* enterDynamic(std::unique_ptr<T> texture) const;

    core::AssetReader assets_;
    core::Log log_;
};

}  // namespace kx::render
