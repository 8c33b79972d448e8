/*
 * Builds textures from asset files or from given sizes and hands them to the texture registry,
 * returning a plain pointer that the caller does not own. The file-based functions read the bytes,
 * decode them into one pixel record and put it in slot 0. Components are set before adoptSlot,
 * because adoptSlot compiles the texture and the upload uses them. Registration comes last, so a
 * file that fails on the way leaves nothing registered.
 */
#include "render/texture_factory.h"

#include <stdexcept>

#include "render/asset_registries.h"
#include "render/render_context.h"
#include "render/texture_files.h"

namespace kx::render {
namespace {

// A white face for a TGA file that cannot be opened.
std::unique_ptr<TTexImage> whiteFace() {
    // Every byte is 0xFF, so the face is opaque as well as white.
    auto face = std::make_unique<TTexImage>(16, 16);
    std::fill(face->pixels.begin(), face->pixels.end(), std::uint8_t{0xFF});
    return face;
}

// The pointer is taken first because the move leaves texture empty.
template <typename T>
T* appended(std::unique_ptr<T> texture) {
    T* raw = texture.get();
    addTexture(std::move(texture));
    return raw;
}

}  // namespace

// Logging happens here, so callers pass on the empty result without a message of their own.
std::optional<std::string> TextureFactory::read(const std::string& fileName) const {
    std::string error;
    std::optional<std::string> bytes = assets_.read(fileName, error);
    if (!bytes) log_.tagged("Texture", "[" + fileName + "] " + error);
    return bytes;
}

void TextureFactory::refuse(const std::string& fileName, const std::string& why) const {
    log_.tagged("Texture", "[" + fileName + "] " + why);
}

// The two failures end differently: a missing file gives null, while bytes that do not decode are
// logged and then thrown. Callers therefore only test for null.
std::unique_ptr<TTexImage> TextureFactory::loadPicture(const std::string& fileName) const {
    const std::optional<std::string> bytes = read(fileName);
    if (!bytes) return nullptr;
    std::string error;
    std::unique_ptr<TTexImage> image = decodePicture(*bytes, renderContext().textureSizeLimit, error);
    if (!image) {
        refuse(fileName, error);
        throw std::runtime_error(fileName + ": " + error);
    }
    return image;
}

TTexture1D* TextureFactory::NewTexture1D(const std::string& fileName, std::int32_t components) const {
    const std::unique_ptr<TTexImage> image = loadPicture(fileName);
    if (!image) return nullptr;
    auto texture = std::make_unique<TTexture1D>();
    texture->setComponents(components);
    auto line = std::make_unique<TTexLine>(image->width);
    // The front of the pixel array is the picture's first row, so the line gets that row and the
    // rows below it are dropped.
    std::copy_n(image->pixels.begin(), line->pixels.size(), line->pixels.begin());
    texture->adoptSlot(0, std::move(line));
    return appended(std::move(texture));
}

TTexture2D* TextureFactory::NewTexture2D(const std::string& fileName, std::int32_t components) const {
    std::unique_ptr<TTexImage> image = loadPicture(fileName);
    if (!image) return nullptr;
    auto texture = std::make_unique<TTexture2D>();
    texture->setComponents(components);
    texture->adoptSlot(0, std::move(image));
    return appended(std::move(texture));
}

// Record follows from the decoder passed in, while the caller names Texture. Unlike loadPicture, a
// file that does not decode is logged and gives null instead of an exception.
template <typename Texture, typename Record>
Texture* TextureFactory::loadRaw(const std::string& fileName, std::int32_t components,
                                 std::unique_ptr<Record> (*decode)(std::string_view, std::string&)) const {
    const std::optional<std::string> bytes = read(fileName);
    if (!bytes) return nullptr;
    std::string error;
    std::unique_ptr<Record> record = decode(*bytes, error);
    if (!record) {
        refuse(fileName, error);
        return nullptr;
    }
    auto texture = std::make_unique<Texture>();
    texture->setComponents(components);
    texture->adoptSlot(0, std::move(record));
    return appended(std::move(texture));
}

TTexture3D* TextureFactory::NewTexture3D(const std::string& fileName, std::int32_t components) const {
    return loadRaw<TTexture3D>(fileName, components, decodeRawVolume);
}

TTextureCubemap* TextureFactory::NewTextureCubemap(const std::string& fileName,
                                                   std::int32_t components) const {
    return loadRaw<TTextureCubemap>(fileName, components, decodeRawCube);
}

TTextureCubemap* TextureFactory::NewTextureCubemapFromTGAs(const std::string& f1, const std::string& f2,
                                                           const std::string& f3, const std::string& f4,
                                                           const std::string& f5, const std::string& f6,
                                                           std::int32_t components) const {
    const std::string* names[6] = {&f1, &f2, &f3, &f4, &f5, &f6};
    // The faces stay separate pictures until all six have been read and compared; only then is a
    // cube made from them.
    std::array<std::unique_ptr<TTexImage>, 6> faces;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::optional<std::string> bytes = read(*names[i]);
        if (!bytes) {
            // This face fits only beside others of 16 × 16: with five 64 × 64 files and one
            // missing, the size check below refuses the cube. Six missing files give a white cube.
            faces[i] = whiteFace();
            continue;
        }
        std::string error;
        faces[i] = decodeTga(*bytes, error);
        // A file that exists but does not decode ends the whole cube, whereas a missing one is
        // replaced.
        if (!faces[i]) {
            refuse(*names[i], error);
            return nullptr;
        }
    }
    // Face 0 sets the size and is itself tested in the loop: at 64 × 32, side is 64 and its height
    // of 32 is refused.
    const std::int32_t side = faces[0]->width;
    for (const auto& face : faces) {
        if (face->width != side || face->height != side) {
            refuse(f1, "the six faces are not squares of one size");
            return nullptr;
        }
    }
    auto cube = std::make_unique<TTexCube>();
    // The size is set by hand because the pixel arrays are moved in from the pictures rather than
    // allocated by the cube. Index i keeps the order of the parameters.
    cube->size = side;
    for (std::size_t i = 0; i < 6; ++i)
        cube->faces[i] = std::move(faces[i]->pixels);
    auto texture = std::make_unique<TTextureCubemap>();
    texture->setComponents(components);
    texture->adoptSlot(0, std::move(cube));
    return appended(std::move(texture));
}

// Room is checked before anything is compiled or registered, so a refused texture is freed on
// return and stands in neither list. The dynamic list gets the plain pointer only after the
// registry has taken the texture.
template <typename T>
T* TextureFactory::enterDynamic(std::unique_ptr<T> texture) const {
    DynamicTextureList& list = assetRegistries().dynamicTextures;
    if (list.full()) {
        log_.tagged("Texture", "[dynamic] no room for more than " +
                                   std::to_string(DynamicTextureList::kCapacity) + " dynamic textures");
        return nullptr;
    }
    texture->Compile();
    T* raw = appended(std::move(texture));
    list.add(raw);
    return raw;
}

TDynamicTexture2D* TextureFactory::NewDynamicTexture2D(std::int32_t width, std::int32_t height,
                                                       std::int32_t components) const {
    auto texture = std::make_unique<TDynamicTexture2D>();
    texture->setComponents(components);
    // The size has to be known before enterDynamic compiles the texture.
    texture->Rescale(width, height);
    return enterDynamic(std::move(texture));
}

TDynamicTextureCubemap* TextureFactory::NewDynamicTextureCubeMap(std::int32_t side,
                                                                 std::int32_t components) const {
    auto texture = std::make_unique<TDynamicTextureCubemap>();
    texture->setComponents(components);
    texture->Rescale(side);
    return enterDynamic(std::move(texture));
}

TTextureDefault* TextureFactory::NewTextureDefault() const {
    // No compile here: for this kind Compile unbinds the texture targets instead of uploading
    // pixels.
    return appended(std::make_unique<TTextureDefault>());
}

}  // namespace kx::render
