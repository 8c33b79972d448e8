// TTriMesh without a window: the stream record and object files, compaction, copies, and the
// setters' refusals.
#include "mesh/tri_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/tri_mesh_fixtures.h"
#include "scene/joints.h"
#include "scene/shader.h"

namespace kx::mesh {
namespace {

using testing::buildSquare;

// A concrete shader to attach to lists; the tests below look only at how many shaders a list
// holds.
class CountingShader : public scene::TShader {
  public:
    void Display() override { ++displays; }
    int displays = 0;
};

// A square with every kind of per-vertex array, two lists and a one-joint skeleton.
std::unique_ptr<TTriMesh> fullSquare() {
    auto m = std::make_unique<TTriMesh>();
    buildSquare(*m);
    m->addTriList(1, 0);  // empty
    VertexArrays& a = m->arrays;
    // Apart from the normals, every array gets values derived from the vertex number: vertex 2
    // carries fog coordinate 4 and attribute 2.5. A vertex that ends up in the wrong place
    // therefore changes the bytes of the record.
    for (int v = 0; v < 4; ++v) {
        const float f = static_cast<float>(v);
        a.Normals.push_back({0, 0, 1});
        a.Colors.insert(a.Colors.end(), {f, 0.5f, 0.25f, 1});
        a.SecondaryColors.push_back({f, f, f});
        a.FogCoords.push_back(f * 2);
        a.TexCoords[0].Values.insert(a.TexCoords[0].Values.end(), {f, -f});
        a.TexCoords[1].Values.insert(a.TexCoords[1].Values.end(), {f, 1, 2});
        a.Attribs[0].Values.push_back(f + 0.5f);
    }
    // The component counts must agree with what the loop pushed per vertex: four floats of colour,
    // three for texture set 1, one for attribute set 0. The Ids differ from the set indexes, so an
    // Id rebuilt from its index would not pass for a stored one.
    a.ColorComponents = 4;
    a.TexUnits = 2;
    a.TexCoords[1].Id = kTexture0 + 5;
    a.TexCoords[1].Components = 3;
    a.AttribArrays = 1;
    a.Attribs[0].Id = 6;
    a.Attribs[0].Components = 1;
    scene::CreateJoints(m->skeleton(), 1);
    scene::CreateJointData(m->skeleton(), 0, 1, 1, "root", -1, 0);
    return m;
}

// Turns a mesh into a string, so one comparison covers everything the record stores; shaders are
// not part of it. With `flag` set, header bytes 4 to 7 hold the position of the joint section plus
// `base`; without it they are zero.
std::string recordOf(const TTriMesh& m, bool flag = false, std::int64_t base = 0) {
    core::ByteWriter out;
    m.WriteToStream(out, flag, base);
    return out.take();
}

TEST(TriMeshRecord, WriteReadWriteGivesTheSameBytesAndTheHeaderFindsTheJoints) {
    const auto original = fullSquare();
    const std::string bytes = recordOf(*original, true, 100);
    std::int32_t joints;
    std::memcpy(&joints, bytes.data() + 4, 4);
    // Counted back from the end, the joint section takes 4 + 152 + 4 = 160 bytes, so the header
    // must hold 100 + size - 160. The sum fits the single joint that fullSquare creates and has to
    // change with it.
    const std::size_t jointSection = bytes.size() - 4 - (124 + 12 + 16) - 4;
    EXPECT_EQ(joints, 100 + static_cast<std::int32_t>(jointSection));
    EXPECT_EQ(recordOf(*original, false).substr(4, 4), std::string(4, '\0'));

    TTriMesh read;
    core::ByteReader in(bytes, "record");
    read.ReadFromStream(in);
    EXPECT_TRUE(in.atEnd());
    // Flag and base both go into the header, so they must be the same as in the first write for
    // the bytes to match. The checks after this one pin some fields by value, which equal bytes
    // alone would not prove.
    EXPECT_EQ(recordOf(read, true, 100), bytes);
    EXPECT_EQ(read.GetMesh()->GetTriNum(), 2);
    EXPECT_EQ(read.arrays.TexCoords[1].Id, kTexture0 + 5);
    EXPECT_EQ(read.arrays.Attribs[0].Components, 1);
    EXPECT_EQ(read.skeleton().Joints[0].Name, "root");
    EXPECT_TRUE(read.TriLists[0].Shaders.empty());
}

TEST(TriMeshRecord, RefusesEveryTruncationAndLeavesTheMeshUnchanged) {
    const std::string bytes = recordOf(*fullSquare());
    TTriMesh mesh;
    // Half size 5 where the record has 1, so even a partly applied read would change the bytes
    // compared at the end.
    buildSquare(mesh, 5);
    const std::string before = recordOf(mesh);
    // Stops one short of the full length, so each prefix lacks at least one byte, starting with an
    // empty stream. The same mesh takes all the failed reads, and the comparison after the loop
    // covers them together.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        core::ByteReader in(std::string_view(bytes).substr(0, length), "record");
        EXPECT_THROW(mesh.ReadFromStream(in), core::StreamError) << length;
    }
    EXPECT_EQ(recordOf(mesh), before);
}

TEST(TriMeshRecord, RefusesCountsAndIndexesThatDoNotFit) {
    // Offsets in the record of fullSquare: header 64, VertNum 64, 4 vertices, TriNum 116,
    // triangles 120, TriListNum 144, lists 148 (two of 8 bytes), normals flag 164.
    constexpr std::size_t kColours = 164 + 4 + 48;          // flag, then the component count
    // 8 bytes of colour flag and component count, 64 for four vertices of four floats, then 52 and
    // 20 for secondary colours and fog coordinates, each with a 4-byte flag. From kColours = 216
    // this gives 360, where the number of texture sets stands.
    constexpr std::size_t kTexSets = kColours + 8 + 64 + 52 + 20;
    struct Patch {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    };
    // The index patches lie just outside the valid range: corner 4 with vertices 0 to 3, list end
    // 2 with triangles 0 and 1, and -1 at the low end. 0x10000000 vertices of 12 bytes would need
    // 3 GiB, far more than the record holds.
    for (const Patch p : {Patch{"vertex count", 64, 0x10000000}, Patch{"corner", 120 + 8, 4},
                          Patch{"negative corner", 120, -1}, Patch{"list beyond the triangles", 148 + 4, 2},
                          Patch{"list before the triangles", 148, -1}, Patch{"colour components", kColours + 4, 5},
                          Patch{"33 texture sets", kTexSets, 33}, Patch{"set components", kTexSets + 12, 7}}) {
        // A fresh record for each patch, so that the exception can only come from that one value.
        std::string bytes = recordOf(*fullSquare());
        std::memcpy(bytes.data() + p.offset, &p.value, 4);
        TTriMesh mesh;
        core::ByteReader in(bytes, "record");
        EXPECT_THROW(mesh.ReadFromStream(in), core::StreamError) << p.what;
    }
}

TEST(TriMeshObjectFile, CreateByFileReadsTheRecordAndTheSkeletonThroughTheHeader) {
    // The base stays 0 because the record starts at the beginning of the file.
    std::string file = recordOf(*fullSquare(), true);
    TTriMesh mesh;
    std::string error;
    ASSERT_TRUE(mesh.LoadFromObjectFile(file, "square.obj", error)) << error;
    EXPECT_EQ(mesh.vertexCount(), 4u);
    EXPECT_EQ(mesh.skeleton().jointCount(), 1);
    EXPECT_EQ(mesh.skeleton().Joints[0].BindMatrix[15], 1);  // set up

    const std::int32_t tooMany = 0x7FFFFFFF;  // vertices that do not fit in the file
    // Overwrites the vertex count, which follows the 64-byte header. The joint section stays
    // intact, so the empty skeleton expected below shows that refused geometry keeps the joints
    // out as well.
    std::memcpy(file.data() + 64, &tooMany, 4);
    TTriMesh broken;
    EXPECT_FALSE(broken.LoadFromObjectFile(file, "broken.obj", error));
    EXPECT_NE(error.find("broken.obj"), std::string::npos) << error;
    EXPECT_EQ(broken.GetMesh(), nullptr);
    EXPECT_EQ(broken.skeleton().jointCount(), 0);

    TTriMesh missing;
    EXPECT_FALSE(missing.LoadByFile("no such mesh.obj", core::AssetReader(), error));
    EXPECT_EQ(missing.GetMesh(), nullptr);
}

// ---- compaction and copies --------------------------------------------------------------------

TEST(CompactVertComponents, MergesVerticesEqualInEveryComponent) {
    // Vertex 4 repeats vertex 2 in everything; vertex 5 repeats vertex 3 but for a coordinate of
    // texture set 1.
    TTriMesh m;
    const TVec3f vertices[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const TTriIndices triangles[] = {{{0, 1, 2}}, {{0, 4, 5}}};
    m.SetMesh(meshOf(vertices, triangles));
    m.arrays.TexUnits = 2;
    for (int v = 0; v < 6; ++v) {
        m.arrays.Normals.push_back({0, 0, 1});
        m.arrays.TexCoords[0].Values.insert(m.arrays.TexCoords[0].Values.end(), {0.5f, 0.5f});
        m.arrays.TexCoords[1].Values.insert(m.arrays.TexCoords[1].Values.end(), {0, v == 5 ? 1.0f : 0.0f});
    }
    // The result is the number of vertices removed, 6 - 5 = 1. The arrays shrink along with the
    // vertices: texture set 1 keeps 5 * 2 = 10 floats.
    EXPECT_EQ(m.CompactVertComponents(), 1);
    EXPECT_EQ(m.vertexCount(), 5u);
    EXPECT_EQ(m.arrays.Normals.size(), 5u);
    EXPECT_EQ(m.arrays.TexCoords[1].Values.size(), 10u);
    // Triangle 1 was (0, 4, 5): corner 4 now names its twin 2, and corner 5 becomes 4 as the gap
    // closes.
    const TTriIndices t = m.GetMesh()->triangles()[1];
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[2], 4);  // vertex 5 moved down
}

TEST(CopyTMData, CopiesArraysAndListsButNotTheGeometry) {
    const auto source = fullSquare();
    // Empty here but filled in the destination: the copy has to clear the old normal, not skip the
    // empty array.
    source->arrays.Normals.clear();
    CountingShader shader;
    source->AddShader(0, &shader);
    TTriMesh dest;
    dest.arrays.Normals = {{1, 0, 0}};
    source->CopyTMData(&dest);
    EXPECT_TRUE(dest.arrays.Normals.empty());
    EXPECT_EQ(dest.arrays.TexUnits, 2);
    ASSERT_EQ(dest.GetTriListNum(), 2);
    EXPECT_EQ(dest.TriLists[0].ShaderCount(), 1);
    EXPECT_EQ(dest.vertexCount(), 0u);
}

TEST(TriMeshSetters, RefuseWhatDoesNotFit) {
    CountingShader shader;
    const std::vector<std::pair<const char*, std::function<void(TTriMesh&)>>> refused = {
        {"33 texture sets", [](TTriMesh& m) { m.SetTexUnits(33); }},
        {"negative attribute sets", [](TTriMesh& m) { m.SetAttribs(-1); }},
        {"texture set 32", [](TTriMesh& m) { m.SetTexUnit(32, kTexture0); }},
        {"attribute set -1", [](TTriMesh& m) { m.SetAttribIndex(-1, 0); }},
        {"list that does not exist", [](TTriMesh& m) { m.SetTriList(1, 0, 0); }},
        {"range beyond the triangles", [](TTriMesh& m) { m.SetTriList(0, 0, 2); }},
        {"range before the triangles", [](TTriMesh& m) { m.SetTriList(0, -1, 0); }},
        {"shader for a missing list", [&](TTriMesh& m) { m.AddShader(1, &shader); }},
        {"no shader", [](TTriMesh& m) { m.AddShader(0, nullptr); }},
    };
    // Each call gets its own square. Since the record has only 8 bytes per list, for its two ends,
    // an attached shader would not show in it and is checked separately.
    for (const auto& [what, call] : refused) {
        TTriMesh m;
        buildSquare(m);
        const std::string before = recordOf(m);
        call(m);
        EXPECT_EQ(recordOf(m), before) << what;
        EXPECT_TRUE(m.TriLists[0].Shaders.empty()) << what;
    }
    TTriMesh m;
    buildSquare(m);
    EXPECT_TRUE(m.SetTriList(0, 1, 0));  // an empty range is always fine
    // The same shader may be added repeatedly and takes a place each time, until kMaxListShaders
    // are held. Setting a range afterwards empties the list's shaders, so they have to be added
    // after SetTriList.
    for (int k = 0; k < kMaxListShaders; ++k)
        EXPECT_TRUE(m.AddShader(0, &shader));
    EXPECT_FALSE(m.AddShader(0, &shader));
    EXPECT_TRUE(m.SetTriList(0, 0, 1));
    EXPECT_EQ(m.TriLists[0].ShaderCount(), 0);
}

}  // namespace
}  // namespace kx::mesh
