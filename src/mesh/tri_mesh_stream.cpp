// TTriMesh: the stream record (see tri_mesh.h for its layout).
#include <utility>

#include "mesh/mesh_edit.h"
#include "mesh/mesh_record.h"
#include "mesh/vector_io.h"
#include "mesh/tri_mesh.h"
#include "scene/joint_stream.h"

namespace kx::mesh {

namespace {

// Everything of the record from the geometry through the attribute sets.
struct TriMeshBody {
    std::unique_ptr<TMesh> mesh;
    std::vector<TTriList> lists;
    VertexArrays arrays;
};

// Reads the sections in exactly the order WriteToStream writes them. The vertex count comes first
// because the vertices, normals and attribute sections are sized by it and carry no length of
// their own.
TriMeshBody readBody(core::ByteReader& in) {
    TriMeshBody body;
    // 12 is the size of one vertex in the record, three 4-byte floats.
    const std::uint32_t vertexCount = in.count("vertex count", 12);
    const std::vector<TVec3f> vertices = readVectors(in, vertexCount, "vertices");
    const std::vector<TTriIndices> triangles = readTriangles(in, vertexCount);
    body.mesh = meshOf(vertices, triangles);
    body.lists = readTriLists(in, static_cast<std::uint32_t>(triangles.size()));
    body.arrays.Normals = readNormals(in, vertexCount);
    readColorsToAttribs(in, vertexCount, body.arrays);
    return body;
}

}  // namespace

// The sections are collected in a writer of their own and handed over complete to
// writeObjectRecord. Without a mesh the record gets a vertex count of 0 and an empty triangle
// span. A change of order here needs the same change in readBody.
void TTriMesh::WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base) const {
    core::ByteWriter body;
    const TMesh* mesh = GetMesh();
    const std::span<const TVec3f> vertices = mesh != nullptr ? mesh->vertices() : std::span<const TVec3f>{};
    body.write(static_cast<std::int32_t>(vertices.size()));
    writeVectors(body, vertices);
    writeTriangles(body, mesh != nullptr ? mesh->triangles() : std::span<const TTriIndices>{});
    writeTriLists(body, TriLists);
    writeNormals(body, arrays);
    writeColorsToAttribs(body, arrays);
    writeObjectRecord(out, base, flag, body, *this);
}

// Body and joints are both read before anything is adopted, so a record that throws while being
// parsed leaves this mesh as it was. SetupAnimations comes last, when the new mesh and skeleton
// are both in place.
void TTriMesh::ReadFromStream(core::ByteReader& in) {
    in.skip(kObjectFileHeaderSize, "mesh record header");
    TriMeshBody body = readBody(in);
    scene::Skeleton joints = scene::ReadJointAnimStream(in);
    adopt(std::move(body.mesh), std::move(body.lists), std::move(body.arrays));
    skeleton() = std::move(joints);
    SetupAnimations();
}

// Reads the body alone, with neither header nor joints, so the reader must already stand at the
// vertex count.
void TTriMesh::readObjectRecord(core::ByteReader& in) {
    TriMeshBody body = readBody(in);
    adopt(std::move(body.mesh), std::move(body.lists), std::move(body.arrays));
}

// Takes over mesh, lists and arrays together, since the lists refer to triangles of this mesh and
// the arrays are usable only at its vertex count.
void TTriMesh::adopt(std::unique_ptr<TMesh> mesh, std::vector<TTriList> lists, VertexArrays read) {
    SetMesh(std::move(mesh));
    TriLists = std::move(lists);
    arrays = std::move(read);
}

}  // namespace kx::mesh
