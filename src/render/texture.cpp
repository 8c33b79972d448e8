/*
 * Keeps the settings shared by all texture kinds and carries them to the OpenGL object, to streams
 * and to other textures. Display binds through the applied-state cache of the current unit;
 * uploads and filter setters go through bindForUpload, which binds directly and clears that unit's
 * entry. setParameter and the two apply functions act on whatever object is bound to the target,
 * so bindForUpload has to run before them.
 */
#include "render/texture.h"

#include "render/gl/gl_capabilities.h"
#include "render/record_io.h"
#include "render/render_context.h"
#include "scene/applied_state.h"

namespace kx::render {
namespace {

// One field list serves both directions, so the write and read order cannot drift apart; changing
// it changes the stream format.
template <typename Io, typename Base>
void transferBase(Io& io, Base& base) {
    io(base.components, "texture components"), io(base.target), io(base.minFilter), io(base.magFilter);
    io(base.generateMipmap);
}

}  // namespace

TTexture::TTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target)
    : TShader(identity, name) {
    base_.target = target;
    texObject_.get();
}

void TTexture::Display() {
    scene::AppliedState& cache = scene::appliedState();
    const auto unit = static_cast<std::size_t>(cache.currentUnit);
    if (cache.textures[unit] == ref()) return;
    // peek comes before get because get would make a new, empty object and hide that the pixels
    // need uploading again. Compile may clear the cache entry through bindForUpload, so the bind
    // and the cache update follow it.
    if (texObject_.peek() == 0) Compile();  // made in a context that is gone
    gl::glBindTexture(static_cast<GLenum>(base_.target), texObject_.get());
    cache.textures[unit] = ref();
}

void TTexture::WriteToStream(core::ByteWriter& out) const {
    TShader::WriteToStream(out);
    FieldWriter writer(out);
    transferBase(writer, base_);
}

void TTexture::ReadFromStream(core::ByteReader& in) {
    TShader::ReadFromStream(in);
    // Reading into a copy leaves base_ as it was when a field read throws part way.
    TextureBase read = base_;
    FieldReader reader(in);
    transferBase(reader, read);
    base_ = read;
}

// The settings are only stored here; no parameter is set on dest's texture object.
void TTexture::CopyTo(TTexture* dest) const {
    if (dest == nullptr) return;
    dest->base_.components = base_.components;
    dest->base_.target = base_.target;
    dest->base_.minFilter = base_.minFilter;
    dest->base_.magFilter = base_.magFilter;
    dest->SetName(GetName());
}

void TTexture::SetMinFilter(std::int32_t value) {
    base_.minFilter = value;
    bindForUpload();
    setParameter(GL_TEXTURE_MIN_FILTER, value);
}

void TTexture::SetMagFilter(std::int32_t value) {
    base_.magFilter = value;
    bindForUpload();
    setParameter(GL_TEXTURE_MAG_FILTER, value);
}

void TTexture::SetComponents(std::int32_t value) {
    base_.components = value;
    Compile();
}

void TTexture::bindForUpload() {
    gl::glBindTexture(static_cast<GLenum>(base_.target), texObject_.get());
    // What is bound on the current unit is no longer what the cache remembers there.
    scene::AppliedState& cache = scene::appliedState();
    cache.textures[static_cast<std::size_t>(cache.currentUnit)] = 0;
}

void TTexture::setParameter(GLenum name, std::int32_t value) {
    gl::glTexParameteri(static_cast<GLenum>(base_.target), name, value);
}

void TTexture::applyParameters(std::initializer_list<std::int32_t> wraps, const float* borderColor) {
    // Matched to wraps by position: one value sets S alone, and a list may hold at most three.
    static constexpr GLenum kWraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    setParameter(GL_TEXTURE_MIN_FILTER, base_.minFilter);
    setParameter(GL_TEXTURE_MAG_FILTER, base_.magFilter);
    std::size_t i = 0;
    for (const std::int32_t wrap : wraps)
        setParameter(kWraps[i++], wrap);
    if (borderColor != nullptr)
        gl::glTexParameterfv(static_cast<GLenum>(base_.target), GL_TEXTURE_BORDER_COLOR, borderColor);
}

void TTexture::applyMipmapGeneration() {
    // Older contexts do not know this parameter. It has to be set before level 0 is uploaded,
    // since that upload triggers the generation.
    if (gl::glCapabilities().gl14) setParameter(GL_GENERATE_MIPMAP, base_.generateMipmap);
}

}  // namespace kx::render
