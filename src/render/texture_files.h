// Decoders of the files textures are made from, each over the whole file in memory:
//   pictures (BMP, PNG, JPEG, GIF, TGA ... through stb_image), stretched nearest-neighbour to
//   the next powers of two (capped at the texture size limit), top row first, opaque;
//   32-bit uncompressed TGA files, rows as stored, red and blue swapped, alpha as stored;
//   raw volumes (4096-byte header, width, height, depth, RGBA texels) and raw cube maps
//   (4096-byte header, side, six faces +X, −X, +Y, −Y, +Z, −Z).
// Every size is checked against what the file holds, in 64 bits, before anything is allocated; a
// refused file gives null and a message saying why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render/pixel_records.h"

namespace kx::render {

// Pictures larger than this many texel bytes are not decoded.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{256} << 20;

// The smallest power of two ≥ side, at most limit (and at least 1).
std::int32_t textureSide(std::int32_t side, std::int32_t limit);

std::unique_ptr<TTexImage> decodePicture(std::string_view file, std::int32_t sizeLimit, std::string& error);
std::unique_ptr<TTexImage> decodeTga(std::string_view file, std::string& error);
std::unique_ptr<TTexBox> decodeRawVolume(std::string_view file, std::string& error);
std::unique_ptr<TTexCube> decodeRawCube(std::string_view file, std::string& error);

}  // namespace kx::render
