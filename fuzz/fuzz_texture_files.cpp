// Reads arbitrary bytes through every texture loader: the first byte picks the loader (picture,
// TGA, raw volume, raw cube map, or the stream record of one shading asset kind), the rest is the
// file. Each must end in an image, a clean refusal or a StreamError, never a crash or an
// allocation the bytes do not justify. No GL context: the assets' GL calls do nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render/dynamic_textures.h"
#include "render/material.h"
#include "render/render_settings.h"
#include "render/static_textures.h"
#include "render/texture_files.h"
#include "render/texture_settings.h"

namespace {

using namespace kx::render;

template <typename T>
void readRecord(std::string_view bytes) {
    T asset;
    kx::core::ByteReader in(bytes, "fuzz");
    try {
        asset.ReadFromStream(in);
        kx::core::ByteWriter out;
        asset.WriteToStream(out);
    } catch (const kx::core::StreamError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    switch (data[0] % 13) {
        case 0:
            decodePicture(file, 2048, error);
            break;
        case 1:
            decodeTga(file, error);
            break;
        case 2:
            decodeRawVolume(file, error);
            break;
        case 3:
            decodeRawCube(file, error);
            break;
        case 4:
            readRecord<TTexture1D>(file);
            break;
        case 5:
            readRecord<TTexture2D>(file);
            break;
        case 6:
            readRecord<TTexture3D>(file);
            break;
        case 7:
            readRecord<TTextureCubemap>(file);
            break;
        case 8:
            readRecord<TDynamicTexture2D>(file);
            break;
        case 9:
            readRecord<TDynamicTextureCubemap>(file);
            break;
        case 10:
            readRecord<TRenderSettings>(file);
            break;
        case 11:
            readRecord<TTextureSettings>(file);
            break;
        default:
            readRecord<TMaterial>(file);
            break;
    }
    return 0;
}
