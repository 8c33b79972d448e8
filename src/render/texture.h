// TTexture: the base of every texture kind. It owns one OpenGL texture object, binds it on
// Display (through the applied-state cache of the current unit) and keeps what the upload needs:
// internal format, target, filters and whether a mipmap chain is generated. The kinds
// (static_textures.h, dynamic_textures.h) add their pixel data and the upload.
#pragma once

#include <cstdint>

#include "render/gl_names.h"
#include "render/live_shaders.h"
#include "scene/shader.h"

namespace kx::render {

struct TextureBase {
    std::int32_t components = GL_RGB;
    std::int32_t target = GL_TEXTURE_2D;
    std::int32_t minFilter = GL_LINEAR;
    std::int32_t magFilter = GL_LINEAR;
    std::int32_t generateMipmap = 0;
};

class TTexture : public scene::TShader {
  public:
    static constexpr std::size_t kBaseBodySize = 20;

    TTexture() : TTexture(scene::ShaderIdentity::Texture, "SD_NONE", GL_TEXTURE_2D) {}

    const TextureBase& base() const { return base_; }
    // The texture object in the current context (made now after a new context).
    GLuint texObject() { return texObject_.get(); }

    void Display() override;
    void WriteToStream(core::ByteWriter& out) const override;
    void ReadFromStream(core::ByteReader& in) override;
    // The base has nothing to upload.
    void Compile() override {}
    // Components, target, filters and Name into dest (dest keeps its texture object and its
    // mipmap switch); the kinds add their own data when dest is of their kind.
    virtual void CopyTo(TTexture* dest) const;

    std::int32_t GetMinFilter() const { return base_.minFilter; }
    std::int32_t GetMagFilter() const { return base_.magFilter; }
    std::int32_t GetComponents() const { return base_.components; }
    void SetMinFilter(std::int32_t value);
    void SetMagFilter(std::int32_t value);
    void SetComponents(std::int32_t value);
    void setGenerateMipmap(std::int32_t value) { base_.generateMipmap = value; }
    // Components without the compile SetComponents does (for textures filled right after).
    void setComponents(std::int32_t value) { base_.components = value; }

  protected:
    TTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target);

    // glBindTexture of this texture's object, past the applied-state cache (uploads, setters).
    void bindForUpload();
    // glTexParameteri(target, name, value) on the bound object.
    void setParameter(GLenum name, std::int32_t value);
    // Filters, then the given wraps in S, T, R order, then the border colour.
    void applyParameters(std::initializer_list<std::int32_t> wraps, const float* borderColor);
    // With OpenGL 1.4: GL_GENERATE_MIPMAP := generateMipmap on the bound object.
    void applyMipmapGeneration();

    TextureBase base_;

  private:
    GLName texObject_{GLNameKind::Texture};
    LiveShader live_{*this};
};

}  // namespace kx::render
