// The pixel records of the static textures: a line (1D), an image (2D), a box (3D) and a cube
// (six square faces). All pixels are 8-bit RGBA, rows packed, the first row in memory being
// texture row 0; a box is stored slice after slice. Each record owns its pixels, and a texture
// owns the records in its slots (a record given to a slot setter is copied, so no record is ever
// held by two textures).
//
// Sizes are checked once, here: a record larger than kMaxPixelBytes, or with a negative side, is
// refused before anything is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/byte_stream.h"
#include "core/object.h"

namespace kx::render {

using Pixels = std::vector<std::uint8_t>;

// 1 GiB of texels, far beyond any texture a driver takes.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

// Width × height × depth × 4, when every side is ≥ 0 and the product stays within the limit.
std::optional<std::size_t> pixelBytes(std::int64_t width, std::int64_t height = 1, std::int64_t depth = 1);

class TTexLine : public core::TObject {
  public:
    static constexpr int kWraps = 1;
    // Throws std::length_error for a refused size.
    explicit TTexLine(std::int32_t width = 0);

    std::int32_t GetWidth() const { return width; }
    void write(core::ByteWriter& out) const;
    static std::unique_ptr<TTexLine> read(core::ByteReader& in);

    std::int32_t width = 0;
    Pixels pixels;
};

class TTexImage : public core::TObject {
  public:
    static constexpr int kWraps = 2;
    TTexImage(std::int32_t width = 0, std::int32_t height = 0);

    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    void write(core::ByteWriter& out) const;
    static std::unique_ptr<TTexImage> read(core::ByteReader& in);

    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixels pixels;
};

class TTexBox : public core::TObject {
  public:
    static constexpr int kWraps = 3;
    TTexBox(std::int32_t width = 0, std::int32_t height = 0, std::int32_t depth = 0);

    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    std::int32_t GetDepth() const { return depth; }
    void write(core::ByteWriter& out) const;
    static std::unique_ptr<TTexBox> read(core::ByteReader& in);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    Pixels pixels;
};

// Faces +X, −X, +Y, −Y, +Z, −Z.
class TTexCube : public core::TObject {
  public:
    static constexpr int kWraps = 3;
    explicit TTexCube(std::int32_t size = 0);

    std::int32_t GetSize() const { return size; }
    void write(core::ByteWriter& out) const;
    static std::unique_ptr<TTexCube> read(core::ByteReader& in);

    std::int32_t size = 0;
    std::array<Pixels, 6> faces;
};

// Copies of records (the TObject base cannot be copied).
std::unique_ptr<TTexLine> copyOf(const TTexLine& line);
std::unique_ptr<TTexImage> copyOf(const TTexImage& image);
std::unique_ptr<TTexBox> copyOf(const TTexBox& box);
std::unique_ptr<TTexCube> copyOf(const TTexCube& cube);

}  // namespace kx::render
