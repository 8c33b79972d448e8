/*
 * Reads and writes the counted arrays of mesh records, and assembles an object record around a
 * finished body. The readers check indices against a total passed in, so a caller reads the vertex
 * count before the triangles, and the triangles before their lists.
 */
#include "mesh/mesh_record.h"

#include <string>

namespace kx::mesh {

void writeTriangles(core::ByteWriter& out, std::span<const TTriIndices> triangles) {
    out.write(static_cast<std::int32_t>(triangles.size()));
    for (const TTriIndices& t : triangles)
        for (const std::int32_t corner : t.v)
            out.write(corner);
}

std::vector<TTriIndices> readTriangles(core::ByteReader& in, std::uint32_t vertices) {
    std::vector<TTriIndices> triangles(in.count("triangle count", 12));
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (std::int32_t& corner : triangles[t].v) {
            corner = in.read<std::int32_t>("triangle");
            if (corner < 0 || static_cast<std::uint32_t>(corner) >= vertices)
                in.fail("triangle " + std::to_string(t), "corner " + std::to_string(corner) + " is not one of the " +
                                                             std::to_string(vertices) + " vertices");
        }
    return triangles;
}

void writeTriLists(core::ByteWriter& out, const std::vector<TTriList>& lists) {
    out.write(static_cast<std::int32_t>(lists.size()));
    for (const TTriList& list : lists) {
        out.write(list.First);
        out.write(list.Last);
    }
}

std::vector<TTriList> readTriLists(core::ByteReader& in, std::uint32_t triangles) {
    std::vector<TTriList> lists(in.count("triangle list count", 8));
    for (std::size_t k = 0; k < lists.size(); ++k) {
        TTriList& list = lists[k];
        list.First = in.read<std::int32_t>("triangle list");
        list.Last = in.read<std::int32_t>("triangle list");
        // Empty ranges skip the bounds check, which would refuse 0..-1 because -1 becomes a huge
        // unsigned number. With 10 triangles, 0..9 passes and 3..10 fails.
        const bool empty = list.Last < list.First;
        if (!empty && (list.First < 0 || static_cast<std::uint32_t>(list.Last) >= triangles))
            in.fail("triangle list " + std::to_string(k), "range " + std::to_string(list.First) + ".." +
                                                            std::to_string(list.Last) + " is not inside the " +
                                                            std::to_string(triangles) + " triangles");
    }
    return lists;
}

void writeObjectRecord(core::ByteWriter& out, std::int64_t base, bool flag, const core::ByteWriter& body,
                       const scene::TObj& obj) {
    // Worked out before anything is written, while out.size() is still the offset of the header.
    // With base 100, 20 bytes in `out`, the 64-byte header and a 500-byte body, the joints start
    // at 684.
    const std::int64_t joints = base + static_cast<std::int64_t>(out.size() + kObjectFileHeaderSize + body.size());
    out.zeros(4);
    out.write(flag ? static_cast<std::int32_t>(joints) : std::int32_t{0});
    out.zeros(kObjectFileHeaderSize - 8);
    out.bytes(body.result());
    // Has to follow the body directly, or the position stored in the header would be wrong.
    obj.WriteJointAnimStream(out);
}

}  // namespace kx::mesh
