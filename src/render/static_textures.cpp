/*
 * Keeps texture images in numbered slots and uploads them to OpenGL. Changing a slot recounts the
 * usable images and calls Compile, which binds the texture, uploads each image whose pixel data
 * matches its sizes and applies the stored parameters. Reading from a stream only fills the slots,
 * so Compile has to follow before the images are in use. The default texture has no images and
 * unbinds the targets instead. The template members are defined here, so the instantiations at the
 * end decide which record types can be linked.
 */
#include "render/gl/gl_capabilities.h"
#include "render/static_textures.h"

#include "render/gl/gl_capabilities.h"
#include "render/render_context.h"
#include "render/sky_box.h"
#include "scene/applied_state.h"

namespace kx::render {
namespace {

// A record's pixels match its sizes (records are built consistent; this keeps an upload from
// ever reading past them).
bool consistent(const TTexLine& r) {
    return pixelBytes(r.width) == r.pixels.size();
}
bool consistent(const TTexImage& r) {
    return pixelBytes(r.width, r.height) == r.pixels.size();
}
bool consistent(const TTexBox& r) {
    return pixelBytes(r.width, r.height, r.depth) == r.pixels.size();
}
// Every face is checked against the one shared edge length; a single odd face rules out the whole
// cube.
bool consistent(const TTexCube& r) {
    for (const Pixels& face : r.faces)
        if (pixelBytes(r.size, r.size) != face.size()) return false;
    return true;
}

// OpenGL reads 4 bytes per pixel from the pointer and does not know the buffer's length: a width
// of 8 makes it read 32 bytes. Callers therefore test consistent first.
void upload(GLenum target, GLint level, GLint components, const TTexLine& r) {
    gl::glTexImage1D(target, level, components, r.width, 0, GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
}
void upload(GLenum target, GLint level, GLint components, const TTexImage& r) {
    gl::glTexImage2D(target, level, components, r.width, r.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     r.pixels.data());
}
void upload(GLenum target, GLint level, GLint components, const TTexBox& r) {
    gl::glTexImage3D(target, level, components, r.width, r.height, r.depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     r.pixels.data());
}

// The GLU mipmap builders; false when GLU lacks the entry point.
bool buildMipmaps(GLenum target, GLint components, const TTexLine& r) {
    // A false return makes FlatTexture::Compile fall back to the plain upload.
    if (!gl::isResolved("gluBuild1DMipmaps")) return false;
    gl::gluBuild1DMipmaps(target, components, r.width, GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
    return true;
}
bool buildMipmaps(GLenum target, GLint components, const TTexImage& r) {
    if (!gl::isResolved("gluBuild2DMipmaps")) return false;
    gl::gluBuild2DMipmaps(target, components, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
    return true;
}
bool buildMipmaps(GLenum target, GLint components, const TTexBox& r) {
    if (!gl::isResolved("gluBuild3DMipmaps")) return false;
    gl::gluBuild3DMipmaps(target, components, r.width, r.height, r.depth, GL_RGBA, GL_UNSIGNED_BYTE,
                          r.pixels.data());
    return true;
}

// Indexed in step with TTexCube::faces, so faces[3] is uploaded as negative Y. Reordering the list
// would put images on the wrong sides.
constexpr GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

}  // namespace

// ---- slots, wraps, streams ---------------------------------------------------------------------

template <typename Record>
SlotTexture<Record>::SlotTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target,
                                 std::int32_t wrap)
    : TTexture(identity, name, target) {
    wraps_.fill(wrap);
}

template <typename Record>
Record* SlotTexture<Record>::slot(std::int32_t index) const {
    // Null for an index out of range as well as for an empty slot.
    if (index < 0 || index >= kSlots) return nullptr;
    return slots_[static_cast<std::size_t>(index)].get();
}

template <typename Record>
void SlotTexture<Record>::setSlot(std::int32_t index, const Record* record) {
    // Stores a copy, so the caller keeps its own record; null empties the slot.
    adoptSlot(index, record != nullptr ? copyOf(*record) : nullptr);
}

template <typename Record>
void SlotTexture<Record>::adoptSlot(std::int32_t index, std::unique_ptr<Record> record) {
    // For an index out of range the passed record is freed on return and the texture stays as it
    // was.
    if (index < 0 || index >= kSlots) return;
    slots_[static_cast<std::size_t>(index)] = std::move(record);
    // Has to run before Compile, which takes the number of levels from imageCount_.
    recount();
    Compile();
}

// Counts the filled slots from 0 up to the first gap. With slots 0, 1 and 3 filled the count is 2,
// and slot 3 is ignored until slot 2 is filled. Loops below imageCount_ may therefore dereference
// their slots without a null check.
template <typename Record>
void SlotTexture<Record>::recount() {
    imageCount_ = 0;
    while (imageCount_ < kSlots && slots_[static_cast<std::size_t>(imageCount_)])
        ++imageCount_;
}

template <typename Record>
void SlotTexture<Record>::setWrap(int axis, std::int32_t mode) {
    static constexpr GLenum kWraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    if (axis < 0 || axis >= kWrapCount) return;
    // Stored as well as sent to OpenGL, because Compile applies the stored wraps again. An axis
    // this kind of texture lacks is ignored.
    wraps_[static_cast<std::size_t>(axis)] = mode;
    bindForUpload();
    setParameter(kWraps[axis], mode);
}

template <typename Record>
void SlotTexture<Record>::SetBorderColor(float r, float g, float b, float a) {
    border_ = {r, g, b, a};
    bindForUpload();
    gl::glTexParameterfv(static_cast<GLenum>(base_.target), GL_TEXTURE_BORDER_COLOR, border_.data());
}

template <typename Record>
void SlotTexture<Record>::applyOwnParameters() {
    if constexpr (kWrapCount == 1)
        applyParameters({wraps_[0]}, border_.data());
    else if constexpr (kWrapCount == 2)
        applyParameters({wraps_[0], wraps_[1]}, border_.data());
    else
        applyParameters({wraps_[0], wraps_[1], wraps_[2]}, border_.data());
}

template <typename Record>
void SlotTexture<Record>::setMaxLevel() {
    // Three images give a maximum level of 2. OpenGL's default limit is far higher, and a
    // mipmapping filter would then treat the texture as incomplete for want of the smaller levels.
    // Without images the value would be -1, hence the test.
    if (imageCount_ > 0) setParameter(GL_TEXTURE_MAX_LEVEL, imageCount_ - 1);
}

// Writes the count, the images, the wraps and the border in exactly the order ReadFromStream
// expects. Images behind a gap are not counted and so are not written.
template <typename Record>
void SlotTexture<Record>::WriteToStream(core::ByteWriter& out) const {
    TTexture::WriteToStream(out);
    out.write(imageCount_);
    for (std::int32_t i = 0; i < imageCount_; ++i)
        slots_[static_cast<std::size_t>(i)]->write(out);
    for (int axis = 0; axis < kWrapCount; ++axis)
        out.write(wraps_[static_cast<std::size_t>(axis)]);
    for (const float channel : border_)
        out.write(channel);
}

template <typename Record>
void SlotTexture<Record>::ReadFromStream(core::ByteReader& in) {
    TTexture::ReadFromStream(in);
    const auto count = in.read<std::int32_t>("image count");
    if (count < 0 || count > kSlots) in.fail("image count", "outside 0 .. 32");
    // Images, wraps and border are read into locals first and assigned only when all have arrived,
    // so a read that throws partway leaves these three members unchanged.
    std::array<std::unique_ptr<Record>, kSlots> read;
    for (std::int32_t i = 0; i < count; ++i)
        read[static_cast<std::size_t>(i)] = Record::read(in);
    // Starts from the current values, so entries for axes this kind does not have keep what they
    // held.
    std::array<std::int32_t, 3> wraps = wraps_;
    for (int axis = 0; axis < kWrapCount; ++axis)
        wraps[static_cast<std::size_t>(axis)] = in.read<std::int32_t>("wrap mode");
    BorderColor border;
    for (float& channel : border)
        channel = in.read<float>("border colour");
    slots_ = std::move(read);
    wraps_ = wraps;
    border_ = border;
    // Counted from the slots instead of taken from the stream, which keeps the rule that counted
    // slots are filled.
    recount();
}

template <typename Record>
void SlotTexture<Record>::CopyTo(TTexture* dest) const {
    TTexture::CopyTo(dest);
    auto* same = dynamic_cast<SlotTexture<Record>*>(dest);
    // A destination with another record type gets only what the base class copies, and copying
    // onto itself ends here too.
    if (same == nullptr || same == this) return;
    same->slots_[0] = slots_[0] ? copyOf(*slots_[0]) : nullptr;
    same->wraps_ = wraps_;
    same->border_ = border_;
    // Slot 0 counts as the only image, whatever the other slots hold.
    same->imageCount_ = same->slots_[0] ? 1 : 0;
    same->Compile();
}

// ---- uploads -------------------------------------------------------------------------------------

template <typename Record>
void FlatTexture<Record>::Compile() {
    this->bindForUpload();
    const auto target = static_cast<GLenum>(this->base_.target);
    const GLint components = this->base_.components;
    const std::int32_t count = this->imageCount();
    if (count == 1) {
        const Record& image = *this->slot(0);
        if (!consistent(image)) return;
        // GLU builds the chain only where OpenGL is older than 1.4, which brought automatic
        // generation, and only when mipmaps are wanted. The builder is called last, so it does not
        // run unless both tests hold.
        const bool glu = !gl::glCapabilities().gl14 && this->base_.generateMipmap == 1 &&
                         buildMipmaps(target, components, image);
        if (!glu) {
            // Set before the upload because automatic generation is triggered when the base
            // level's image is specified.
            this->applyMipmapGeneration();
            upload(target, 0, components, image);
        }
    } else {
        for (std::int32_t level = 0; level < count; ++level)
            if (consistent(*this->slot(level))) upload(target, level, components, *this->slot(level));
        // OpenGL 1.1 has no level limit; a 3D texture needs 1.2 anyway.
        if (Record::kWraps == 3 || gl::glCapabilities().gl12) this->setMaxLevel();
    }
    this->applyOwnParameters();
}

TTexture1D::TTexture1D()
    : FlatTexture(scene::ShaderIdentity::Texture1D, "SD_NONE", GL_TEXTURE_1D, GL_REPEAT) {}
TTexture2D::TTexture2D()
    : FlatTexture(scene::ShaderIdentity::Texture2D, "SD_NONE", GL_TEXTURE_2D, GL_REPEAT) {}
TTexture3D::TTexture3D()
    : FlatTexture(scene::ShaderIdentity::Texture3D, "SD_NONE", GL_TEXTURE_3D, GL_REPEAT) {}

TTextureCubemap::TTextureCubemap()
    : SlotTexture(scene::ShaderIdentity::TextureCubemap, "SD_NONE", GL_TEXTURE_CUBE_MAP, GL_CLAMP_TO_EDGE) {}

void TTextureCubemap::Compile() {
    bindForUpload();
    applyMipmapGeneration();
    for (std::int32_t level = 0; level < imageCount(); ++level) {
        const TTexCube& cube = *slot(level);
        // Only this level is skipped; the others are still uploaded.
        if (!consistent(cube)) continue;
        for (std::size_t face = 0; face < 6; ++face)
            gl::glTexImage2D(kCubeFaces[face], level, base_.components, cube.size, cube.size, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, cube.faces[face].data());
    }
    setMaxLevel();
    applyOwnParameters();
}

void TTextureCubemap::DisplaySkyBox(float size) {
    drawSkyBox(texObject(), size);
}

// ---- the default texture -------------------------------------------------------------------------

TTextureDefault::TTextureDefault()
    : TTexture(scene::ShaderIdentity::TextureDefault, "kxDefaultTexture", GL_TEXTURE_2D) {}

// The 3D and cube map targets exist from OpenGL 1.2 and 1.3 on; binding them on an older version
// would raise an invalid enum error.
void TTextureDefault::unbindAll() {
    const gl::GLCapabilities& features = gl::glCapabilities();
    gl::glBindTexture(GL_TEXTURE_1D, 0);
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    if (features.gl12) gl::glBindTexture(GL_TEXTURE_3D, 0);
    if (features.gl13) gl::glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void TTextureDefault::Compile() {
    unbindAll();
    scene::AppliedState& cache = scene::appliedState();
    // The bindings were changed without the alreadyApplied test that Display makes, so the current
    // unit's entry is reset to match. Entries of other units stay, since glBindTexture affects
    // only the active one.
    cache.textures[static_cast<std::size_t>(cache.currentUnit)] = 0;
}

void TTextureDefault::Display() {
    scene::AppliedState& cache = scene::appliedState();
    if (scene::alreadyApplied(cache.textures[static_cast<std::size_t>(cache.currentUnit)], *this)) return;
    unbindAll();
}

// Another record type needs its own line here, or its users fail to link. TTexCube has no
// FlatTexture line because TTextureCubemap brings its own Compile.
template class SlotTexture<TTexLine>;
template class SlotTexture<TTexImage>;
template class SlotTexture<TTexBox>;
template class SlotTexture<TTexCube>;
template class FlatTexture<TTexLine>;
template class FlatTexture<TTexImage>;
template class FlatTexture<TTexBox>;

}  // namespace kx::render
