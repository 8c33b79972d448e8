/*
 * Keeps the shading assets in process-wide registries, created on first use, and gives them names,
 * look-up and removal. A subscription to object destruction takes an asset out of its registry
 * when it is freed by other means. The dynamic-texture list holds bare pointers beside the owning
 * registries, so removal has to update both. The compile functions walk the live shaders instead
 * of the registries and so reach unregistered assets too.
 */
#include "render/asset_registries.h"

#include <string>

#include "render/live_shaders.h"

namespace kx::render {
namespace {

// The registries with their subscription: an asset freed by a script's Free leaves them.
struct ListeningRegistries {
    // Declared before the subscription, so it is built first and destroyed last: the callback
    // never sees it missing.
    AssetRegistries registries;
    // The callback captures this, so the struct must stay at one address. It hears of destroyed
    // objects of whatever kind and cannot tell which list holds one, so it asks them all.
    core::DestroyedSubscription subscription = core::onObjectDestroyed([this](core::TObject& object) {
        registries.materials.forget(&object);
        registries.textures.forget(&object);
        registries.renderSettings.forget(&object);
        registries.textureSettings.forget(&object);
        registries.vertexPrograms.forget(&object);
        registries.fragmentPrograms.forget(&object);
        registries.dynamicTextures.remove(&object);
    });
};

template <typename T>
T* appendNamed(ShaderRegistry<T>& registry, std::unique_ptr<T> asset, std::string_view kind, bool byCount) {
    T* added = registry.append(std::move(asset));
    // The size is read after the append, so the first asset gets 0 by index or 1 by count. It
    // follows the registry's size and not a running counter, so a name is no unique key.
    const std::size_t number = byCount ? registry.size() : registry.size() - 1;
    added->SetName(std::string(kind) + std::to_string(number));
    return added;
}

template <typename T>
std::int32_t indexIn(const ShaderRegistry<T>& registry, const core::TObject* asset) {
    return registry.indexOf(asset);
}

template <typename T>
scene::TShader* findIn(const ShaderRegistry<T>& registry, std::string_view name) {
    for (std::size_t i = 0; i < registry.size(); ++i)
        if (registry.at(i)->GetName() == name) return registry.at(i);
    return nullptr;
}

// Dynamic textures draw the scene when they compile.
bool isDynamicTexture(const scene::TShader& asset) {
    return asset.identity() == scene::ShaderIdentity::DynamicTexture2D ||
           asset.identity() == scene::ShaderIdentity::DynamicTextureCubemap;
}

}  // namespace

// With kCapacity at 128 the 129th texture is refused. Duplicates are not looked for, and remove
// takes out only the first match.
bool DynamicTextureList::add(TTexture* texture) {
    if (full()) return false;
    items_.push_back(texture);
    return true;
}

// Erasing keeps the order of the rest and moves the later ones down by one index, which matters to
// loops that run over the list by index.
bool DynamicTextureList::remove(const core::TObject* texture) {
    const auto it = std::find(items_.begin(), items_.end(), texture);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

AssetRegistries& assetRegistries() {
    // Never destroyed: assets outlive static destruction order (nothing is freed at exit).
    static auto* instance = new ListeningRegistries;
    return instance->registries;
}

TMaterial* NewMaterial() {
    return appendNamed(assetRegistries().materials, std::make_unique<TMaterial>(), "Material", false);
}

TRenderSettings* NewRenderSettings() {
    return appendNamed(assetRegistries().renderSettings, std::make_unique<TRenderSettings>(),
                       "RenderSettings", false);
}

TTextureSettings* NewTextureSettings() {
    return appendNamed(assetRegistries().textureSettings, std::make_unique<TTextureSettings>(),
                       "TextureSettings", false);
}

// The registry takes over ownership; the pointer returned is a borrowed one that ends with the
// registry entry.
scene::TShader* addVertexProgram(std::unique_ptr<scene::TShader> program) {
    return appendNamed(assetRegistries().vertexPrograms, std::move(program), "VertexProgram", true);
}

scene::TShader* addFragmentProgram(std::unique_ptr<scene::TShader> program) {
    return appendNamed(assetRegistries().fragmentPrograms, std::move(program), "FragmentProgram", true);
}

TTexture* addTexture(std::unique_ptr<TTexture> texture) {
    return assetRegistries().textures.append(std::move(texture));
}

bool RemoveMaterial(TMaterial* material) {
    return assetRegistries().materials.remove(material);
}

bool RemoveRenderSettings(TRenderSettings* settings) {
    return assetRegistries().renderSettings.remove(settings);
}

bool RemoveTextureSettings(TTextureSettings* settings) {
    return assetRegistries().textureSettings.remove(settings);
}

bool removeVertexProgram(scene::TShader* program) {
    return assetRegistries().vertexPrograms.remove(program);
}

bool removeFragmentProgram(scene::TShader* program) {
    return assetRegistries().fragmentPrograms.remove(program);
}

bool RemoveTexture(TTexture* texture) {
    AssetRegistries& registries = assetRegistries();
    // The bare pointer leaves the list before the texture can be freed.
    const bool listed = registries.dynamicTextures.remove(texture);
    // The texture, if the registry owned it, lives until this pointer goes out of scope, after the
    // result has been worked out. One that was merely listed is taken off the list and not freed.
    std::unique_ptr<TTexture> owned = registries.textures.take(texture);
    // Lens flares and the sky box drop the texture themselves when it is freed (here).
    return owned != nullptr || listed;
}

std::int32_t GetMaterialIndex(TMaterial* material) {
    return indexIn(assetRegistries().materials, material);
}

std::int32_t GetRenderSettingsIndex(TRenderSettings* settings) {
    return indexIn(assetRegistries().renderSettings, settings);
}

std::int32_t GetTextureSettingsIndex(TTextureSettings* settings) {
    return indexIn(assetRegistries().textureSettings, settings);
}

std::int32_t GetTextureIndex(TTexture* texture) {
    return indexIn(assetRegistries().textures, texture);
}

scene::TShader* FindShader(std::string_view name) {
    const AssetRegistries& r = assetRegistries();
    // The braces run all six look-ups before the loop starts, and their order decides between
    // equal names: a material and a texture both called "Wood" give the material.
    for (scene::TShader* found :
         {findIn(r.materials, name), findIn(r.textures, name), findIn(r.renderSettings, name),
          findIn(r.textureSettings, name), findIn(r.vertexPrograms, name), findIn(r.fragmentPrograms, name)})
        if (found != nullptr) return found;
    return nullptr;
}

// Goes first after a new context; compileDynamicTextures follows, because the scene those textures
// draw needs the other assets compiled.
void compileAllAssets() {
    forEachLiveShader([](scene::TShader& shader) {
        // A dynamic texture only gets its texture object here, so that the bodies record its name.
        if (isDynamicTexture(shader))
            static_cast<TTexture&>(shader).texObject();
        else
            shader.Compile();
    });
}

void compileDynamicTextures() {
    forEachLiveShader([](scene::TShader& shader) {
        if (isDynamicTexture(shader)) shader.Compile();
    });
}

void clearAllAssets() {
    AssetRegistries& r = assetRegistries();
    // The list goes first, as it points at textures that the registry is about to free.
    r.dynamicTextures.clear();
    r.materials.clear();
    r.textures.clear();
    r.renderSettings.clear();
    r.textureSettings.clear();
    r.vertexPrograms.clear();
    r.fragmentPrograms.clear();
}

}  // namespace kx::render
