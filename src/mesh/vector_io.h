// Vectors and float arrays in little-endian records, component by component; arrays are checked
// against the bytes left before anything is allocated for them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/byte_stream.h"
#include "math/types.h"

namespace kx::mesh {

void writeVector(core::ByteWriter& out, const math::TVec3f& v);
math::TVec3f readVector(core::ByteReader& in, std::string_view what);
void writeVectors(core::ByteWriter& out, std::span<const math::TVec3f> vectors);
// `count` vectors or float32 values, after checking that they are still in the stream.
std::vector<math::TVec3f> readVectors(core::ByteReader& in, std::uint64_t count, std::string_view what);
std::vector<float> readFloats(core::ByteReader& in, std::uint64_t count, std::string_view what);

}  // namespace kx::mesh
