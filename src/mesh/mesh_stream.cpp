// The mesh record: VertNum (int32), VertNum x three float32, TriNum (int32), TriNum x three
// int32 vertex indices; packed, little-endian.
#include <string>

#include "mesh/mesh.h"

namespace kx::mesh {

// Stores the untransformed vertices and the triangles; world-space corners, boxes and shadow data
// are left out.
void TMesh::WriteToStream(core::ByteWriter& out) const {
    out.write(GetVertNum());
    for (const TVec3f& v : vertices_) {
        out.write(v.x);
        out.write(v.y);
        out.write(v.z);
    }
    out.write(GetTriNum());
    for (const TTriIndices& t : triangles_)
        for (const std::int32_t corner : t.v)
            out.write(corner);
}

// Fills local arrays first, so the mesh keeps its old geometry until the whole record has been
// read and its corners checked.
void TMesh::ReadFromStream(core::ByteReader& in) {
    const std::uint32_t vertexCount = in.count("mesh vertex count", 12);
    std::vector<TVec3f> vertices(vertexCount);
    for (TVec3f& v : vertices) {
        v.x = in.read<float>("vertex");
        v.y = in.read<float>("vertex");
        v.z = in.read<float>("vertex");
    }
    const std::uint32_t triangleCount = in.count("mesh triangle count", 12);
    std::vector<TTriIndices> triangles(triangleCount);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::int32_t& corner : triangles[t].v) {
            corner = in.read<std::int32_t>("triangle");
            if (corner < 0 || static_cast<std::uint32_t>(corner) >= vertexCount)
                in.fail("triangle " + std::to_string(t), "corner " + std::to_string(corner) + " is not one of the " +
                                                             std::to_string(vertexCount) + " vertices");
        }
    }
    replaceGeometry(std::move(vertices), std::move(triangles));
    // Comes after the replacement because the boxes are sized by the new triangle count. This call
    // applies no matrix, so Transform and TriMinMax still have to run before the queries.
    TriMinMax();
}

}  // namespace kx::mesh
