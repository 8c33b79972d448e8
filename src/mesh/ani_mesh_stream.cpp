// TAniMesh: the object-file record (see ani_mesh.h for its layout).
#include <string>

#include "mesh/ani_mesh.h"
#include "mesh/mesh_edit.h"
#include "mesh/mesh_record.h"
#include "mesh/vector_io.h"

namespace kx::mesh {

namespace {

constexpr std::uint32_t kFramelessVertices = 1 << 20;

// Exactly `count` vectors: missing ones are written as zeros, so the record stays readable.
void writeExactly(core::ByteWriter& out, const std::vector<TVec3f>& vectors, std::size_t count) {
    // Every block gets the same length whatever the vector holds: entries beyond count are left
    // out. The reader depends on this, as it takes V vectors per frame without a stored size.
    for (std::size_t i = 0; i < count; ++i)
        writeVector(out, i < vectors.size() ? vectors[i] : TVec3f{});
}

std::vector<TFrameKey> readKeys(core::ByteReader& in, std::uint32_t frames) {
    // A key takes 8 bytes, two 32-bit integers.
    std::vector<TFrameKey> keys(in.count("key count", 8));
    for (TFrameKey& key : keys) {
        key.Frame = in.read<std::int32_t>("key");
        key.Time = in.read<std::int32_t>("key");
        // The sign is tested before the cast, which would turn a negative frame into a large
        // unsigned number. With no frames at all, any key is refused.
        if (key.Frame < 0 || static_cast<std::uint32_t>(key.Frame) >= frames)
            in.fail("key", "frame " + std::to_string(key.Frame) + " is not one of the " + std::to_string(frames));
    }
    return keys;
}

}  // namespace

// The body is collected in its own writer and handed over whole to writeObjectRecord at the end.
// The order and width of each write must match the reads in readObjectRecord: the normals flag
// takes four bytes, the loop flag one.
void TAniMesh::WriteToStream(core::ByteWriter& out, bool flag, std::int64_t base) const {
    core::ByteWriter body;
    const std::size_t v = vertexCount();
    body.write(static_cast<std::int32_t>(v));
    writeTriangles(body, GetMesh() != nullptr ? GetMesh()->triangles() : std::span<const TTriIndices>{});
    writeTriLists(body, TriLists);
    body.write(FrameCount());
    body.write(static_cast<std::int32_t>(FrameNormals ? 1 : 0));
    // Frame data is grouped by field, not by frame: all positions come first, then all normals,
    // then the boxes, centres and radii. Two frames of three vertices give 2 x 3 x 12 = 72 bytes
    // of positions.
    for (const TVertexFrame& f : Frames)
        writeExactly(body, f.Verts, v);
    if (FrameNormals)
        for (const TVertexFrame& f : Frames)
            writeExactly(body, f.Normals, v);
    for (const TVertexFrame& f : Frames)
        writeVector(body, f.Min);
    for (const TVertexFrame& f : Frames)
        writeVector(body, f.Max);
    for (const TVertexFrame& f : Frames)
        writeVector(body, f.Cent);
    for (const TVertexFrame& f : Frames)
        body.write(f.BRad);
    // The keys follow the object's animations; an animation without a record has none.
    for (std::int32_t anim = 0; anim < skeleton().animationCount(); ++anim) {
        // The loop runs over the skeleton's animations, not over FrameAnims, because the reader
        // expects exactly that many entries. Records beyond the skeleton's count are not written.
        const bool recorded = static_cast<std::size_t>(anim) < FrameAnims.size();
        const TFrameAnimation empty;
        const TFrameAnimation& r = recorded ? FrameAnims[static_cast<std::size_t>(anim)] : empty;
        body.write(static_cast<std::int32_t>(r.Keys.size()));
        for (const TFrameKey& key : r.Keys) {
            body.write(key.Frame);
            body.write(key.Time);
        }
        body.write(static_cast<std::uint8_t>(r.Loop ? 1 : 0));
    }
    writeColorsToAttribs(body, arrays);
    writeObjectRecord(out, base, flag, body, *this);
}

// Everything is read into locals first, and the mesh's own members change only from adopt onward,
// after the last read. New fields should keep to this, so that a half-read record is not mixed
// with the old state.
void TAniMesh::readObjectRecord(core::ByteReader& in) {
    // The frames hold the vertices, so their count bounds V; a mesh without frames has nothing
    // to fill its vertices with and may name at most kFramelessVertices of them.
    const std::uint32_t v = in.count("vertex count", 0);
    const std::vector<TTriIndices> triangles = readTriangles(in, v);
    std::vector<TTriList> lists = readTriLists(in, static_cast<std::uint32_t>(triangles.size()));
    // Each frame holds at least its positions and its box, centre and radius.
    const std::uint32_t frameCount = in.count("frame count", std::size_t{12} * v + 40);
    // This test has to wait for the frame count, but still comes before the colours and vertices
    // are sized by v.
    if (frameCount == 0 && v > kFramelessVertices)
        in.fail("vertex count", std::to_string(v) + " vertices without frames, more than " +
                                    std::to_string(kFramelessVertices));
    const bool normals = in.read<std::int32_t>("frame normals flag") != 0;
    std::vector<TVertexFrame> frames(frameCount);
    for (TVertexFrame& f : frames)
        f.Verts = readVectors(in, v, "frame positions");
    if (normals)
        for (TVertexFrame& f : frames)
            f.Normals = readVectors(in, v, "frame normals");
    for (TVertexFrame& f : frames)
        f.Min = readVector(in, "frame box");
    for (TVertexFrame& f : frames)
        f.Max = readVector(in, "frame box");
    for (TVertexFrame& f : frames)
        f.Cent = readVector(in, "frame centre");
    for (TVertexFrame& f : frames)
        f.BRad = in.read<float>("frame radius");
    // The record stores no animation count, so the skeleton's count decides how many entries are
    // read. Only keys and Loop come from the stream; Time and Length start at 0 and the callbacks
    // empty.
    std::vector<TFrameAnimation> animations(static_cast<std::size_t>(skeleton().animationCount()));
    for (TFrameAnimation& r : animations) {
        r.Keys = readKeys(in, frameCount);
        r.Loop = in.read<std::uint8_t>("animation loop") != 0;
    }
    VertexArrays read;
    readColorsToAttribs(in, v, read);
    // Gives the normals their full size, as the vertices below get theirs; the values are
    // placeholders until a frame is shown.
    if (normals) read.Normals.assign(v, TVec3f{});

    const std::vector<TVec3f> vertices(v, TVec3f{});  // written by the first step
    adopt(meshOf(vertices, triangles), std::move(lists), std::move(read));
    Frames = std::move(frames);
    FrameNormals = normals;
    FrameAnims = std::move(animations);
    // Indices left from an earlier set of frames may not exist in the new one.
    CurrentFrame = PreviousFrame = 0;
}

}  // namespace kx::mesh
