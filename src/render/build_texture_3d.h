// BuildTexture3D: a volume texture made of pictures of a scene object, one slab of its bounding
// box per slice.
#pragma once

#include <cstdint>

#include "render/static_textures.h"
#include "scene/obj.h"

namespace kx::render {

// Slice k is the object drawn (DrawObj, in its own coordinates) through an orthographic view of
// its bounding box from +Z, clipped to the k-th of `depth` equal slabs from Min.z up, read back
// as width × height RGBA texels (row 0 at Min.y). The frame buffer must hold width × height
// pixels; the clear colour and viewport are the renderer's again afterwards. The texture is
// appended to the texture registry; null (nothing made) for a null object or sizes below 1.
TTexture3D* BuildTexture3D(scene::TObj* obj, std::int32_t width, std::int32_t height, std::int32_t depth,
                           std::int32_t components);

}  // namespace kx::render
