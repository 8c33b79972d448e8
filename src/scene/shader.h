// The base of every shading asset: render and texture settings, textures, materials and GPU
// programs. Scene objects, triangle lists, surface patches and billboards keep ordered lists of
// shaders (not owned) and call Display on each just before drawing their geometry; the assets
// themselves live in the renderer's registries, which own them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_stream.h"
#include "core/object.h"

namespace kx::scene {

// The kind codes, as stored in scene files.
enum class ShaderIdentity : std::int32_t {
    Shader = 0,
    Texture = 1,
    Texture1D = 2,
    Texture2D = 3,
    Texture3D = 4,
    TextureCubemap = 5,
    DynamicTexture2D = 6,
    DynamicTextureCubemap = 7,
    TextureDefault = 8,
    Material = 9,
    RenderSettings = 10,
    TextureSettings = 11,
    VertexProgram = 12,
    FragmentProgram = 13,
};

class TShader : public core::TObject {
  public:
    static constexpr std::size_t kNameCapacity = 63;
    // Identity (int32) and the name as a length byte and 63 bytes.
    static constexpr std::size_t kHeaderSize = 68;

    TShader() = default;

    std::int32_t GetIdentity() const { return static_cast<std::int32_t>(identity_); }
    ShaderIdentity identity() const { return identity_; }
    const std::string& GetName() const { return name_; }
    // Longer names are cut to 63 characters.
    void SetName(std::string_view name) { name_ = std::string(name.substr(0, kNameCapacity)); }

    // Applies the shader's state; the base does nothing.
    virtual void Display() {}
    // The header: identity and name. Derived classes write their body after it.
    virtual void WriteToStream(core::ByteWriter& out) const;
    // Reads the header (the stored identity is not taken over: the class fixes it).
    virtual void ReadFromStream(core::ByteReader& in);
    // Builds the shader's OpenGL objects from its fields (again after a new context, when every
    // registered asset is compiled); the base has nothing to build.
    virtual void Compile() {}

  protected:
    explicit TShader(ShaderIdentity identity, std::string_view defaultName = "SD_NONE")
        : identity_(identity), name_(defaultName) {}

  private:
    ShaderIdentity identity_ = ShaderIdentity::Shader;
    std::string name_ = "SD_NONE";
};

}  // namespace kx::scene
