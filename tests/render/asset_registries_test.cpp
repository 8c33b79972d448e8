// The registries: naming on creation, index look-up, removal, FindShader across kinds, texture
// removal, and assets freed by other means leaving their registries. No GL context needed.
#include "render/asset_registries.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx::render {
namespace {

class AssetRegistriesTest : public ::testing::Test {
  protected:
    void TearDown() override { clearAllAssets(); }
    AssetRegistries& registries = assetRegistries();
};

// A stand-in for a program kind (the programs are not part of these registries' code).
class TestProgram : public scene::TShader {
  public:
    TestProgram() : TShader(scene::ShaderIdentity::VertexProgram, "VertexProgram") {}
};

TEST_F(AssetRegistriesTest, CreationNamesAssetsByIndexOrByCount) {
    EXPECT_EQ(NewRenderSettings()->GetName(), "RenderSettings0");
    EXPECT_EQ(NewRenderSettings()->GetName(), "RenderSettings1");
    EXPECT_EQ(NewMaterial()->GetName(), "Material0");
    EXPECT_EQ(NewTextureSettings()->GetName(), "TextureSettings0");
    EXPECT_EQ(addVertexProgram(std::make_unique<TestProgram>())->GetName(), "VertexProgram1");
    EXPECT_EQ(addFragmentProgram(std::make_unique<TestProgram>())->GetName(), "FragmentProgram1");
    EXPECT_EQ(addFragmentProgram(std::make_unique<TestProgram>())->GetName(), "FragmentProgram2");
    // Textures keep the name of their kind.
    EXPECT_EQ(addTexture(std::make_unique<TTexture>())->GetName(), "SD_NONE");
}

TEST_F(AssetRegistriesTest, RemovingTheMiddleOfThreeKeepsTheOthersInOrder) {
    TMaterial* a = NewMaterial();
    TMaterial* b = NewMaterial();
    TMaterial* c = NewMaterial();
    EXPECT_EQ(GetMaterialIndex(b), 1);
    EXPECT_TRUE(RemoveMaterial(b));
    EXPECT_EQ(GetMaterialIndex(a), 0);
    EXPECT_EQ(GetMaterialIndex(c), 1);
    EXPECT_EQ(registries.materials.size(), 2u);

    TMaterial unregistered;
    EXPECT_FALSE(RemoveMaterial(&unregistered));  // not freed either: it lives on the stack
    EXPECT_FALSE(RemoveMaterial(nullptr));
    EXPECT_EQ(GetRenderSettingsIndex(nullptr), -1);
    EXPECT_EQ(GetMaterialIndex(&unregistered), -1);
}

TEST_F(AssetRegistriesTest, FindShaderSearchesTheKindsInOrderAndMatchesExactly) {
    TRenderSettings* settings = NewRenderSettings();
    settings->SetName("Shared");
    TMaterial* material = NewMaterial();
    material->SetName("Shared");
    TTexture* texture = addTexture(std::make_unique<TTexture>());
    texture->SetName("Stone");
    scene::TShader* program = addFragmentProgram(std::make_unique<TestProgram>());

    EXPECT_EQ(FindShader("Shared"), material);  // materials come before render settings
    EXPECT_EQ(FindShader("Stone"), texture);
    EXPECT_EQ(FindShader("FragmentProgram1"), program);
    EXPECT_EQ(FindShader("stone"), nullptr);
    EXPECT_EQ(FindShader("Ston"), nullptr);
    EXPECT_EQ(FindShader("RenderSettings0"), nullptr);  // renamed
}

TEST_F(AssetRegistriesTest, RemoveTextureFreesOnlyWhatTheRegistryOwns) {
    TTexture* registered = addTexture(std::make_unique<TTexture>());
    const core::ObjectRef ref = registered->ref();
    EXPECT_TRUE(RemoveTexture(registered));  // a registered static texture counts as removed
    EXPECT_EQ(core::liveObject(ref), nullptr);
    EXPECT_EQ(registries.textures.size(), 0u);

    TTexture unowned;
    EXPECT_FALSE(RemoveTexture(&unowned));  // not found: not freed (it is on the stack)
    EXPECT_FALSE(RemoveTexture(nullptr));

    // In the dynamic list as well as the registry: removed from both, freed once.
    TTexture* dynamic = addTexture(std::make_unique<TTexture>());
    ASSERT_TRUE(registries.dynamicTextures.add(dynamic));
    EXPECT_TRUE(RemoveTexture(dynamic));
    EXPECT_EQ(registries.dynamicTextures.size(), 0u);
    EXPECT_FALSE(RemoveTexture(dynamic));  // already gone: nothing is freed twice
}

TEST_F(AssetRegistriesTest, AnAssetFreedElsewhereLeavesItsRegistryAndTheDynamicList) {
    TRenderSettings* settings = NewRenderSettings();
    TTexture* texture = addTexture(std::make_unique<TTexture>());
    ASSERT_TRUE(registries.dynamicTextures.add(texture));
    core::TObject::Free(settings);  // a script's Free
    core::TObject::Free(texture);
    EXPECT_EQ(registries.renderSettings.size(), 0u);
    EXPECT_EQ(registries.textures.size(), 0u);
    EXPECT_EQ(registries.dynamicTextures.size(), 0u);
    EXPECT_EQ(FindShader("RenderSettings0"), nullptr);
}

TEST_F(AssetRegistriesTest, TheDynamicListIsBounded) {
    for (std::size_t i = 0; i < DynamicTextureList::kCapacity; ++i)
        ASSERT_TRUE(registries.dynamicTextures.add(addTexture(std::make_unique<TTexture>())));
    TTexture* extra = addTexture(std::make_unique<TTexture>());
    EXPECT_FALSE(registries.dynamicTextures.add(extra));
    EXPECT_EQ(registries.dynamicTextures.size(), DynamicTextureList::kCapacity);
}

}  // namespace
}  // namespace kx::render
