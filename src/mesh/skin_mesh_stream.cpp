// TSkinMesh: the object-file record (see skin_mesh.h for its layout).
#include <string>

#include "mesh/mesh_edit.h"
#include "mesh/mesh_record.h"
#include "mesh/vector_io.h"
#include "mesh/skin_mesh.h"

namespace kx::mesh {

namespace {

// Two vectors of three float32 and one int32: 12 + 12 + 4 = 28 bytes. It must change together with
// the fields written and read per vertex below.
constexpr std::size_t kSkinRecordSize = 28;

}  // namespace

// The body is assembled separately and handed over last, since writeObjectRecord adds what
// surrounds it using the base and the flag.
void TSkinMesh::WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base) const {
    core::ByteWriter body;
    const std::size_t v = vertexCount();
    body.write(static_cast<std::int32_t>(v));
    writeTriangles(body, GetMesh() != nullptr ? GetMesh()->triangles() : std::span<const TTriIndices>{});
    writeTriLists(body, TriLists);
    // Exactly V records, so the record stays readable when the skin and the mesh disagree.
    for (std::size_t i = 0; i < v; ++i) {
        // With 10 vertices and 8 skin records, vertices 8 and 9 get zero vectors and joint -1;
        // with 12 records the last two are not written.
        const bool recorded = i < SkinVerts.size();
        writeVector(body, recorded ? SkinVerts.Positions[i] : TVec3f{});
        writeVector(body, recorded ? SkinVerts.Normals[i] : TVec3f{});
        body.write(recorded ? SkinVerts.Joints[i] : std::int32_t{-1});
    }
    body.write(static_cast<std::int32_t>(arrays.Normals.empty() ? 0 : 1));
    writeColorsToAttribs(body, arrays);
    writeObjectRecord(out, base, flag, body, *this);
}

// Everything is read into locals and installed at the end, so a throw midway leaves the mesh as it
// was. The skeleton must already be loaded, because joints are checked against it.
void TSkinMesh::readObjectRecord(core::ByteReader& in) {
    const std::uint32_t v = in.count("vertex count", kSkinRecordSize);
    const std::vector<TTriIndices> triangles = readTriangles(in, v);
    std::vector<TTriList> lists = readTriLists(in, static_cast<std::uint32_t>(triangles.size()));
    TSkinVertices skin;
    for (std::uint32_t i = 0; i < v; ++i) {
        const TVec3f position = readVector(in, "skin position");
        const TVec3f normal = readVector(in, "skin normal");
        const auto joint = in.read<std::int32_t>("skin joint");
        // With 3 joints, -1 to 2 pass. These are still the file's joint numbers; finishLoading
        // moves them if the joints are reordered.
        if (joint < -1 || joint >= skeleton().jointCount())
            in.fail("skin joint", "joint " + std::to_string(joint) + " is not one of the " +
                                      std::to_string(skeleton().jointCount()));
        skin.add(position, normal, joint);
    }
    const bool normals = in.read<std::int32_t>("normals flag") != 0;
    VertexArrays read;
    readColorsToAttribs(in, v, read);
    // Only the length matters here: skin() fills the normals only when there are as many as
    // vertices.
    if (normals) read.Normals.assign(v, TVec3f{});

    const std::vector<TVec3f> vertices(v, TVec3f{});  // written by the first step
    adopt(meshOf(vertices, triangles), std::move(lists), std::move(read));
    SkinVerts = std::move(skin);
}

}  // namespace kx::mesh
