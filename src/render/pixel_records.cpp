/*
 * Holds the pixel storage of line, image, box and cube records and moves it to and from byte
 * streams. Sizes go through pixelBytes on both ways in: allocate turns a refusal into an
 * exception, while readPixels reports it through the reader. A stream record is its sides followed
 * directly by the raw pixels, with no length field, so the sides have to be read first and in the
 * order they were written. The copyOf functions duplicate a record by copying its members.
 */
#include "render/pixel_records.h"

#include <stdexcept>
#include <string>

namespace kx::render {
namespace {

// Gives zeroed pixels, that is transparent black. A zero side gives an empty vector, which is how
// the default constructors start.
Pixels allocate(std::int64_t width, std::int64_t height = 1, std::int64_t depth = 1) {
    const std::optional<std::size_t> bytes = pixelBytes(width, height, depth);
    if (!bytes)
        throw std::length_error("pixel record of " + std::to_string(width) + " x " + std::to_string(height) +
                                " x " + std::to_string(depth) + " texels refused");
    return Pixels(*bytes, 0);
}

// A side read from a stream: not negative.
std::int32_t readSide(core::ByteReader& in, std::string_view what) {
    const auto side = in.read<std::int32_t>(what);
    if (side < 0) in.fail(what, "negative size");
    return side;
}

// Pixels announced by a record: they must still be in the stream before they are allocated.
Pixels readPixels(core::ByteReader& in, std::int64_t width, std::int64_t height = 1, std::int64_t depth = 1) {
    const std::optional<std::size_t> bytes = pixelBytes(width, height, depth);
    // The size is compared with what is left in the stream, so a short stream with large sides
    // never causes a large allocation. fail must not return, since the next line dereferences
    // bytes.
    if (!bytes || *bytes > in.remaining()) in.fail("pixels", "more pixels announced than the stream holds");
    const std::string_view data = in.bytes(*bytes, "pixels");
    return Pixels(data.begin(), data.end());
}

// No length is written; the reader works it out from the sides, so a 2 x 3 image is followed by
// exactly 24 bytes.
void writePixels(core::ByteWriter& out, const Pixels& pixels) {
    out.bytes(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

}  // namespace

std::optional<std::size_t> pixelBytes(std::int64_t width, std::int64_t height, std::int64_t depth) {
    if (width < 0 || height < 0 || depth < 0) return std::nullopt;
    // Each side is below 2^31, so no partial product of three sides and 4 overflows 2^64 before
    // it is compared.
    std::uint64_t bytes = 4;
    // The limit itself is accepted: 16384 x 16384 goes 4, 65536, 2^30 and passes, while 16384 x
    // 16385 is refused. Checking after each factor is what keeps the running product small enough
    // for 64 bits.
    for (const std::int64_t side : {width, height, depth}) {
        bytes *= static_cast<std::uint64_t>(side);
        if (bytes > kMaxPixelBytes) return std::nullopt;
    }
    return static_cast<std::size_t>(bytes);
}

TTexLine::TTexLine(std::int32_t w) : width(w), pixels(allocate(w)) {}

void TTexLine::write(core::ByteWriter& out) const {
    out.write(width);
    writePixels(out, pixels);
}

// Starts from an empty record, so nothing is allocated until the width has been read and checked
// against the stream.
std::unique_ptr<TTexLine> TTexLine::read(core::ByteReader& in) {
    auto line = std::make_unique<TTexLine>();
    line->width = readSide(in, "line width");
    line->pixels = readPixels(in, line->width);
    return line;
}

TTexImage::TTexImage(std::int32_t w, std::int32_t h) : width(w), height(h), pixels(allocate(w, h)) {}

void TTexImage::write(core::ByteWriter& out) const {
    out.write(width);
    out.write(height);
    writePixels(out, pixels);
}

std::unique_ptr<TTexImage> TTexImage::read(core::ByteReader& in) {
    auto image = std::make_unique<TTexImage>();
    image->width = readSide(in, "image width");
    image->height = readSide(in, "image height");
    image->pixels = readPixels(in, image->width, image->height);
    return image;
}

TTexBox::TTexBox(std::int32_t w, std::int32_t h, std::int32_t d)
    : width(w), height(h), depth(d), pixels(allocate(w, h, d)) {}

void TTexBox::write(core::ByteWriter& out) const {
    out.write(width);
    out.write(height);
    out.write(depth);
    writePixels(out, pixels);
}

// Sides come in the order width, height, depth, as write puts them; swapping two would keep the
// byte count but scramble the slices.
std::unique_ptr<TTexBox> TTexBox::read(core::ByteReader& in) {
    auto box = std::make_unique<TTexBox>();
    box->width = readSide(in, "box width");
    box->height = readSide(in, "box height");
    box->depth = readSide(in, "box depth");
    box->pixels = readPixels(in, box->width, box->height, box->depth);
    return box;
}

// Each face is allocated separately, so the size limit holds per face and not for the six
// together.
TTexCube::TTexCube(std::int32_t s) : size(s) {
    for (Pixels& face : faces)
        face = allocate(s, s);
}

void TTexCube::write(core::ByteWriter& out) const {
    out.write(size);
    for (const Pixels& face : faces)
        writePixels(out, face);
}

// The faces follow one another in array order after a single size. Each is checked against the
// bytes still left, so a stream that ends early is refused at the first face that does not fit.
std::unique_ptr<TTexCube> TTexCube::read(core::ByteReader& in) {
    auto cube = std::make_unique<TTexCube>();
    cube->size = readSide(in, "cube size");
    for (Pixels& face : cube->faces)
        face = readPixels(in, cube->size, cube->size);
    return cube;
}

// The copy starts empty and takes over sides and pixels together, which keeps the pixel count in
// step with the sides. Assigning the vector makes a deep copy, so later changes to one record
// don't reach the other.
std::unique_ptr<TTexLine> copyOf(const TTexLine& line) {
    auto copy = std::make_unique<TTexLine>();
    copy->width = line.width;
    copy->pixels = line.pixels;
    return copy;
}

std::unique_ptr<TTexImage> copyOf(const TTexImage& image) {
    auto copy = std::make_unique<TTexImage>();
    copy->width = image.width, copy->height = image.height;
    copy->pixels = image.pixels;
    return copy;
}

std::unique_ptr<TTexBox> copyOf(const TTexBox& box) {
    auto copy = std::make_unique<TTexBox>();
    copy->width = box.width, copy->height = box.height, copy->depth = box.depth;
    copy->pixels = box.pixels;
    return copy;
}

std::unique_ptr<TTexCube> copyOf(const TTexCube& cube) {
    auto copy = std::make_unique<TTexCube>();
    copy->size = cube.size;
    copy->faces = cube.faces;
    return copy;
}

}  // namespace kx::render
