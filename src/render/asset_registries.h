// The six process-wide registries of shading assets (materials, textures, render settings,
// texture settings, vertex and fragment programs), the list of dynamic textures the frame renders
// again, and the operations scripts and the scene loader use on them: creation with the
// registries' naming rules, removal, index look-up, FindShader and compiling every asset.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "render/material.h"
#include "render/render_settings.h"
#include "render/shader_registry.h"
#include "render/texture.h"
#include "render/texture_settings.h"

namespace kx::render {

// Dynamic textures created by the script functions, in creation order; not owned (the texture
// registry owns them). Bounded: a full list refuses further textures.
class DynamicTextureList {
  public:
    static constexpr std::size_t kCapacity = 128;

    std::size_t size() const { return items_.size(); }
    TTexture* at(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    bool full() const { return items_.size() >= kCapacity; }
    // False when the list is full.
    bool add(TTexture* texture);
    // False when texture is not in the list.
    bool remove(const core::TObject* texture);
    void clear() { items_.clear(); }

  private:
    std::vector<TTexture*> items_;
};

struct AssetRegistries {
    ShaderRegistry<TMaterial> materials;
    ShaderRegistry<TTexture> textures;
    ShaderRegistry<TRenderSettings> renderSettings;
    ShaderRegistry<TTextureSettings> textureSettings;
    // TProgram's kinds; kept as shaders here, so the registries do not depend on the programs.
    ShaderRegistry<scene::TShader> vertexPrograms;
    ShaderRegistry<scene::TShader> fragmentPrograms;
    DynamicTextureList dynamicTextures;
};

// The process-wide registries (they forget assets that are freed by other means).
AssetRegistries& assetRegistries();

// Appends, then names the asset after its kind and number: index-numbered for materials, render
// and texture settings (the first is "RenderSettings0"), count-numbered for programs (the first
// is "VertexProgram1"); textures keep the name their kind gives them.
TMaterial* NewMaterial();
TRenderSettings* NewRenderSettings();
TTextureSettings* NewTextureSettings();
scene::TShader* addVertexProgram(std::unique_ptr<scene::TShader> program);
scene::TShader* addFragmentProgram(std::unique_ptr<scene::TShader> program);
TTexture* addTexture(std::unique_ptr<TTexture> texture);

bool RemoveMaterial(TMaterial* material);
bool RemoveRenderSettings(TRenderSettings* settings);
bool RemoveTextureSettings(TTextureSettings* settings);
bool removeVertexProgram(scene::TShader* program);
bool removeFragmentProgram(scene::TShader* program);
// Takes the texture out of the texture registry and the dynamic-texture list. Frees it only when
// the registry owned it; true when it was found in either.
bool RemoveTexture(TTexture* texture);

std::int32_t GetMaterialIndex(TMaterial* material);
std::int32_t GetRenderSettingsIndex(TRenderSettings* settings);
std::int32_t GetTextureSettingsIndex(TTextureSettings* settings);
std::int32_t GetTextureIndex(TTexture* texture);

// Materials, textures, render settings, texture settings, vertex programs, fragment programs,
// each in index order: the first asset whose Name is exactly name, or null.
scene::TShader* FindShader(std::string_view name);

// Compiles every shading asset alive, registered or not, in creation order (after a new
// context), except the dynamic textures: they draw the scene, so they only get their texture
// object here and are rendered once the objects are compiled (compileDynamicTextures).
void compileAllAssets();
// Renders every dynamic texture alive again.
void compileDynamicTextures();

// Frees every asset (tests; the player frees nothing at shutdown).
void clearAllAssets();

}  // namespace kx::render
