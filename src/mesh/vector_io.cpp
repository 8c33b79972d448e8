/*
 * Moves vectors and floats between memory and byte streams, one float at a time, so that the
 * record does not depend on how TVec3f is laid out. The array functions store no count: the caller
 * has to know it from elsewhere in the record. Reading an array first compares the count with the
 * bytes left and fails before allocating.
 */
#include "mesh/vector_io.h"

#include <string>

namespace kx::mesh {

using math::TVec3f;

void writeVector(core::ByteWriter& out, const TVec3f& v) {
    out.write(v.x);
    out.write(v.y);
    out.write(v.z);
}

TVec3f readVector(core::ByteReader& in, std::string_view what) {
    const float x = in.read<float>(what);
    const float y = in.read<float>(what);
    const float z = in.read<float>(what);
    return {x, y, z};
}

std::vector<float> readFloats(core::ByteReader& in, std::uint64_t count, std::string_view what) {
    // Dividing the bytes left, rather than multiplying the count, cannot overflow on a huge count.
    // With 10 bytes left, 10 / 4 gives 2, so a count of 3 fails.
    if (count > in.remaining() / 4)
        in.fail(what, std::to_string(count) + " values do not fit in the " + std::to_string(in.remaining()) +
                          " bytes left");
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& value : values)
        value = in.read<float>(what);
    return values;
}

std::vector<TVec3f> readVectors(core::ByteReader& in, std::uint64_t count, std::string_view what) {
    // A vector takes 12 bytes, so 30 bytes left admit at most 2.
    if (count > in.remaining() / 12)
        in.fail(what, std::to_string(count) + " vectors do not fit in the " + std::to_string(in.remaining()) +
                          " bytes left");
    std::vector<TVec3f> vectors(static_cast<std::size_t>(count));
    for (TVec3f& v : vectors)
        v = readVector(in, what);
    return vectors;
}

void writeVectors(core::ByteWriter& out, std::span<const TVec3f> vectors) {
    for (const TVec3f& v : vectors)
        writeVector(out, v);
}

}  // namespace kx::mesh
