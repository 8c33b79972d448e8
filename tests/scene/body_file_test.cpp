/*
 * Checks the object files that bodies write, once at the level of bytes and once through the
 * reader that loads them. A small parser turns the drawing commands into lists of codes, payloads
 * and positions, which the tests compare with what a hand-built quad should produce. The other
 * tests write to a temporary file, follow the two section offsets in its header, and load the mesh
 * and the skeleton back into a TObj. The parser and the writer share the command constants, so the
 * parser checks the layout and not the numeric values of the codes.
 */
#include "scene/body_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "core/byte_stream.h"
#include "mesh/mesh.h"
#include "scene/body.h"
#include "scene/obj.h"
#include "support/files.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;
using kx::testing::readFile;

// The commands of one primitive as the file holds them.
struct StoredPrimitive {
    // Set when the marker for an empty primitive stands in place of the begin command; such a
    // primitive has no mode, commands or end marker, so the other members keep their defaults.
    bool empty = false;
    std::int32_t mode = -1;
    std::vector<std::uint16_t> codes;
    std::vector<TVec3f> positions;
    // Runs parallel to codes: payloads[i] holds the floats that followed codes[i]. Positions are
    // stored here as well as in the list above.
    std::vector<std::vector<float>> payloads;  // per code
};

struct StoredFile {
    // Byte offsets from the start of the file, as the tests use them to index the whole byte
    // string.
    std::int32_t meshOffset = 0, jointOffset = 0;
    std::vector<StoredPrimitive> primitives;
};

// Tells the parser how many floats to read after a code. A wrong count would make it take payload
// bytes for the next code, and everything after that would be misread.
std::size_t payloadFloats(std::uint16_t code) {
    switch (code) {
        case kPosition:
        case kNormal:
        case kColor3:
        case kSecondaryColor:
            return 3;
        case kColor4:
            return 4;
        case kFogCoord:
            return 1;
        default:
            // For example, 1001 is followed by one float and 1002 by two.
            return code % 10;  // sets: the last digit is the component count
    }
}

// Reads the header and the primitives, and stops before the mesh and joint sections, which the
// tests reach through the offsets.
StoredFile parse(const std::string& bytes) {
    core::ByteReader in(bytes, "object file");
    StoredFile file;
    file.meshOffset = in.read<std::int32_t>();
    file.jointOffset = in.read<std::int32_t>();
    // The two offsets just read are 8 bytes of the header, so the rest is skipped to land on the
    // primitive count.
    in.skip(kObjectFileHeaderSize - 8);
    const auto count = in.read<std::int32_t>();
    for (std::int32_t p = 0; p < count; ++p) {
        StoredPrimitive prim;
        const auto first = in.read<std::uint16_t>();
        // The first code decides the form: an empty primitive is this one code, so the loop must
        // go on without looking for a mode or an end marker.
        if (first == kEmptyPrimitive) {
            prim.empty = true;
            file.primitives.push_back(prim);
            continue;
        }
        EXPECT_EQ(first, kBeginPrimitive);
        prim.mode = in.read<std::int32_t>();
        for (auto code = in.read<std::uint16_t>(); code != kEndPrimitive; code = in.read<std::uint16_t>()) {
            std::vector<float> values;
            for (std::size_t k = 0; k < payloadFloats(code); ++k)
                values.push_back(in.read<float>());
            if (code == kPosition) prim.positions.push_back({values[0], values[1], values[2]});
            prim.codes.push_back(code);
            prim.payloads.push_back(values);
        }
        file.primitives.push_back(prim);
    }
    return file;
}

class BodyFileTest : public ::testing::Test {
  protected:
    // Builds a unit quad whose normal is constant while colour and texture coordinate change at
    // some corners, so that the writer has both repeated and changed values to deal with. An empty
    // primitive follows it, and BuildMesh supplies the mesh that the file's second section needs.
    void SetUp() override {
        body.ColorsEnabled = true;
        body.SetColorComponents(4);
        const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        Primitive p;
        p.Mode = kQuads;
        p.VertexCount = 4;
        for (const auto& c : square) {
            p.VertIdx().push_back(body.VertIndex({c[0], c[1], 0}));
            p.list(kNormalChannel).push_back(body.NormIndex({0, 0, 1}));
            p.list(kColorChannel).push_back(body.ColorIndex({c[0], 1, 1, 1}));
            p.list(texCoordChannel(0)).push_back(body.TexCoordIndex(0, {c[0], c[1], 0, 1}));
        }
        body.Primitives.push_back(p);
        Primitive empty;
        empty.Mode = kTriangles;
        body.Primitives.push_back(empty);
        body.BuildMesh();
    }

    TBody body;
};

TEST_F(BodyFileTest, CommandsCarryEachChangeWithTheFewestComponents) {
    const StoredFile file = parse(objectFileBytes(body));
    ASSERT_EQ(file.primitives.size(), 2u);
    EXPECT_TRUE(file.primitives[1].empty);
    const StoredPrimitive& quad = file.primitives[0];
    EXPECT_EQ(quad.mode, kQuads);
    ASSERT_EQ(quad.positions.size(), 4u);
    EXPECT_VEC3_NEAR(quad.positions[2], 1, 1, 0, 0);
    // The normal once; the colour whenever it changes, with three components while alpha is 1;
    // the texture coordinate of set 0 with one component while t is 0.
    const std::vector<std::uint16_t> expected = {kNormal,   kColor3, 1001,      kPosition,
                                                 kColor3,   1001,    kPosition, 1002,
                                                 kPosition, kColor3, 1002,      kPosition};
    // Corner by corner: the first sends everything; the second a new colour and s = 1 with t still
    // 0; the third keeps the colour but has t = 1, so its set needs two components; the fourth
    // changes the colour back and s to 0.
    EXPECT_EQ(quad.codes, expected);

    // Pool entry 1 is the colour of the second and third corners. Its first use is command 4,
    // which must now have four components to carry the alpha.
    body.SetColor(1, {1, 1, 1, 0.5f});
    const StoredFile translucent = parse(objectFileBytes(body));
    EXPECT_EQ(translucent.primitives[0].codes[4], kColor4);
    EXPECT_EQ(translucent.primitives[0].payloads[4][3], 0.5f);
}

TEST_F(BodyFileTest, WrittenFilesGiveTheMeshBack) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const auto path =
        std::filesystem::temp_directory_path() / ("kx_body_" + std::to_string(::getpid()) + ".obj");
    body.WriteBody(path.string());
    const std::string bytes = readFile(path);
    const StoredFile file = parse(bytes);
    // The mesh section the header names follows the stored flag; the joint section is empty.
    ASSERT_GT(file.meshOffset, 4);
    // The eight bytes are the flag that says a mesh is stored and the first integer of the mesh
    // section itself; both read 1.
    core::ByteReader flag(std::string_view(bytes).substr(static_cast<std::size_t>(file.meshOffset) - 4, 8));
    EXPECT_EQ(flag.read<std::int32_t>(), 1);
    EXPECT_EQ(flag.read<std::int32_t>(), 1);
    // With no joints and no animations the joint section takes the last 8 bytes of the file.
    EXPECT_EQ(static_cast<std::size_t>(file.jointOffset), bytes.size() - 8);

    TObj reader;
    std::string error;
    ASSERT_TRUE(reader.SetMeshByFile(path.string(), core::AssetReader(), error)) << error;
    ASSERT_NE(reader.GetMesh(), nullptr);
    // The quad becomes two triangles over its four corners, and the empty primitive adds nothing.
    EXPECT_EQ(reader.GetMesh()->GetVertNum(), 4);
    EXPECT_EQ(reader.GetMesh()->GetTriNum(), 2);

    // Without a collision mesh the file says so.
    TBody bare;
    // No BuildMesh was called on this body. The reader still holds the mesh of the first file, so
    // the null pointer below also shows that loading drops the old mesh and counts as success.
    addPrimitive(bare, kPoints, {{1, 2, 3}});
    bare.WriteBody(path.string());
    ASSERT_TRUE(reader.SetMeshByFile(path.string(), core::AssetReader(), error)) << error;
    EXPECT_EQ(reader.GetMesh(), nullptr);
    std::filesystem::remove(path);

    body.WriteBody("/nonexistent-folder/x.obj");  // nothing written, nothing thrown
}

TEST_F(BodyFileTest, WrittenFilesCarryTheSkeleton) {
    Skeleton& s = body.skeleton();
    // The joints are filled in parent-first: hip is the root with parent -1, one translation key
    // and user value 7; knee hangs on joint 0 and has two rotation keys. The counts given at
    // creation make room for the keys that are set afterwards.
    CreateJoints(s, 2);
    CreateJointData(s, 0, 1, 0, "hip", -1, 7);
    CreateJointData(s, 1, 0, 2, "knee", 0, 0);
    SetJointOrigin(s, 1, {0, -1, 0}, {0, 0, 30});
    SetJointTranslationKey(s, 0, 0, {1, 2, 3});
    SetJointRotationKey(s, 1, 1, {90, 0, 0});
    CreateAnimations(s, 1);
    CreateAnimationData(s, 0, 1, "walk", 0);
    // The cycle drives joint 1, loops, and has room for two rotation frames; the second frame then
    // gets key 1 at time 25.
    CreateCycleData(s, 0, 0, 1, 0, 2, true);
    SetCycleRotationFrame(s, 0, 0, 1, 1, 25);
    const auto path =
        std::filesystem::temp_directory_path() / ("kx_body_joints_" + std::to_string(::getpid()) + ".obj");
    body.WriteBody(path.string());
    const std::string bytes = readFile(path);

    // The section the header names is the object's joint-animation stream, to the end of the file.
    core::ByteWriter stream;
    body.WriteJointAnimStream(stream);
    const StoredFile file = parse(bytes);
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(file.jointOffset)), stream.take());

    TObj reader;
    std::string error;
    // Both loads go into the same object from the same file, and the skeleton is examined after
    // the second, so the mesh load has to leave the joints in place.
    ASSERT_TRUE(reader.SetJointAnimByFile(path.string(), core::AssetReader(), error)) << error;
    ASSERT_TRUE(reader.SetMeshByFile(path.string(), core::AssetReader(), error)) << error;
    std::filesystem::remove(path);
    EXPECT_EQ(reader.GetMesh()->GetTriNum(), 2);
    const Skeleton& read = reader.skeleton();
    ASSERT_EQ(read.jointCount(), 2);
    EXPECT_EQ(read.Joints[0].Name, "hip");
    EXPECT_EQ(read.Joints[0].UserValue, 7);
    EXPECT_VEC3_NEAR(read.Joints[0].TransKeys[0], 1, 2, 3, 0);
    EXPECT_EQ(read.Joints[1].ParentJoint, 0);
    EXPECT_VEC3_NEAR(read.Joints[1].OriginAngles, 0, 0, 30, 0);
    ASSERT_EQ(read.Joints[1].RotKeys.size(), 2u);
    // Compared with the source skeleton and not with the 90 degrees passed in, so the check holds
    // for whatever form the key is stored in.
    EXPECT_EQ(read.Joints[1].RotKeys[1].x, s.Joints[1].RotKeys[1].x);
    ASSERT_EQ(read.animationCount(), 1);
    EXPECT_EQ(read.Animations[0].Name, "walk");
    ASSERT_EQ(read.Animations[0].Cycles.size(), 1u);
    const TCycle& cycle = read.Animations[0].Cycles[0];
    EXPECT_EQ(cycle.Joint, 1);
    EXPECT_TRUE(cycle.Loop);
    ASSERT_EQ(cycle.RotFrames.size(), 2u);
    EXPECT_EQ(cycle.RotFrames[1].Key, 1);
    EXPECT_EQ(cycle.RotFrames[1].Time, 25);
}

}  // namespace
}  // namespace kx::scene
