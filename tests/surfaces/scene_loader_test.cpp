// The scene loader: what a scene file puts into the registries and the scene graph, what it
// publishes, and every kind of file it refuses, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/object.h"
#include "math/matrix.h"
#include "mesh/ani_mesh.h"
#include "mesh/skin_mesh.h"
#include "render/dynamic_textures.h"
#include "render/program.h"
#include "render/render_settings.h"
#include "render/static_textures.h"
#include "render/texture_settings.h"
#include "scene/joints.h"
#include "scene/object_registry.h"
#include "scene/renderer_state.h"
#include "scene_fixtures.h"

namespace kx::render {
namespace {

using mesh::TEvaluator2D;
using mesh::TTriMesh;
using testing::SceneLoaderTest;
using testing::TestScene;

std::vector<scene::TObj*> childrenOf(const scene::TObj& obj) {
    std::vector<scene::TObj*> children;
    for (std::int32_t i = 0; i < obj.GetChildren(); ++i)
        children.push_back(obj.GetChild(i));
    return children;
}

// A child of another class comes back as null from the cast, which the caller has to check.
TTriMesh* child(const scene::TObj& obj, const std::string& name) {
    return dynamic_cast<TTriMesh*>(obj.GetChildByName(name));
}

TEST_F(SceneLoaderTest, AnEmptySceneGivesAnEmptyRootThatIsShown) {
    TestScene scene;
    TEvaluator2D* root = LoadScene(scene.file());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(sceneRoot(), root);
    EXPECT_TRUE(root->patches().empty());
    EXPECT_EQ(root->GetChildren(), 0);
    EXPECT_TRUE(scene::rendererState().shown.contains(root));
    EXPECT_EQ(assetRegistries().materials.size(), 0u);
    // Deleting the root must also clear what sceneRoot() returns: TearDown deletes that pointer
    // again, which does nothing only when it is null.
    delete root;
    EXPECT_EQ(sceneRoot(), nullptr);
}

TEST_F(SceneLoaderTest, EverySectionAndLinkEndsUpWhereItBelongs) {
    TestScene scene;
    scene.content.view = math::MatrixTranslation(0, -2, -10);
    TMaterial& red = scene.material("Red");
    scene.material("Green");
    TTexture2D texture;
    texture.SetName("Wood");
    TDynamicTexture2D mirror;
    mirror.SetName("Mirror");
    TTextureDefault plain;
    plain.SetName("Plain");
    TRenderSettings settings;
    settings.SetName("Lit");
    TTextureSettings unit;
    unit.SetName("Unit0");
    TVertexProgram program;
    program.SetName("Wave");
    program.SetProgramString("!!ARBvp1.0\nEND\n");
    scene.content.textures = {&texture, &mirror, &plain};
    scene.content.renderSettings = {&settings};
    scene.content.textureSettings = {&unit};
    scene.content.vertexPrograms = {&program};
    scene.root->SetDimensions(2, 2, -1, -1, 2, 2);
    TTriMesh& box = scene.object("Box");
    box.Position = {3, 0, 0};
    // buildTriangle has already added list 0, so this one is list 1, the target of the Wood link
    // below.
    box.addTriList(0, 0);  // a second list
    // Two joints are the least that make joint 1 valid for the JointConnection link.
    scene::CreateJoints(box.skeleton(), 2);
    scene.instance("Copy", "Box");
    scene.instance("Frame", "Box", SceneClass::AniMesh);
    scene.object("Skin", SceneClass::SkinMesh);
    scene.object("Box");  // a second "Box": names always find the first
    // A link gives its shader by name alone, whatever section that is in: Wood is a texture, Red
    // and Green are materials, Lit is a render setting.
    scene.link(LinkType::ObjectShader, "Box", 1, "Wood");
    scene.link(LinkType::ObjectShader, "Copy", 0, "Red");
    scene.link(LinkType::RootShader, "", 0, "Lit");
    // The patches of the 2 x 2 root are numbered 0 to 3, so number 3 is the last one, checked
    // below as patch(1, 1).
    scene.link(LinkType::PatchShader, "", 3, "Green");
    scene.link(LinkType::Parent, "Frame", 0, "Copy");
    scene.link(LinkType::Parent, "Box", 0, "Copy");  // moves Copy from Frame to Box
    scene.link(LinkType::JointConnection, "Box", 1, "Frame");
    std::string file = scene.file();
    // A type byte of no link is passed over: one in front of the end record.
    file.insert(file.size() - 1, 1, '\x63');

    TEvaluator2D* root = LoadScene(file);
    ASSERT_NE(root, nullptr);
    // Elements 12 to 14 of the matrix hold the translation, so y = -2 is found in m[13]. The
    // inverse moves the other way: z = -10 becomes 10 in m[14].
    EXPECT_EQ(scene::rendererState().viewMatrix.m[13], -2);
    EXPECT_EQ(scene::rendererState().invertedViewMatrix.m[14], 10);
    const AssetRegistries& r = assetRegistries();
    ASSERT_EQ(r.materials.size(), 2u);
    EXPECT_EQ(r.materials.at(0)->GetName(), "Red");
    EXPECT_NE(r.materials.at(0), &red);  // a copy the registry owns
    ASSERT_EQ(r.textures.size(), 3u);
    EXPECT_EQ(r.textures.at(1)->GetName(), "Mirror");
    EXPECT_NE(dynamic_cast<TDynamicTexture2D*>(r.textures.at(1)), nullptr);
    EXPECT_NE(dynamic_cast<TTextureDefault*>(r.textures.at(2)), nullptr);
    EXPECT_EQ(r.dynamicTextures.size(), 0u);  // read from the file: not re-rendered each frame
    EXPECT_EQ(r.renderSettings.at(0)->GetName(), "Lit");
    EXPECT_EQ(r.textureSettings.at(0)->GetName(), "Unit0");
    EXPECT_EQ(static_cast<TProgram*>(r.vertexPrograms.at(0))->GetProgramString(), "!!ARBvp1.0\nEND\n");

    EXPECT_EQ(root->patchesU(), 2);
    EXPECT_EQ(root->defaultShaders(), std::vector<scene::TShader*>{r.renderSettings.at(0)});
    EXPECT_EQ(root->patch(1, 1)->Shaders, std::vector<scene::TShader*>{r.materials.at(1)});
    // Objects without a parent are the root's children, in file order.
    const std::vector<scene::TObj*> top = childrenOf(*root);
    // Five objects were written, but Copy has ended up under Box, which leaves four at the top.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0]->GetName(), "Box");
    EXPECT_EQ(top[1]->GetName(), "Frame");
    EXPECT_NE(dynamic_cast<mesh::TAniMesh*>(top[1]), nullptr);
    EXPECT_NE(dynamic_cast<mesh::TSkinMesh*>(top[2]), nullptr);
    EXPECT_EQ(top[2]->GetMesh()->GetTriNum(), 1);
    EXPECT_EQ(top[3]->GetName(), "Box");
    TTriMesh& loadedBox = *static_cast<TTriMesh*>(top[0]);
    TTriMesh* copy = child(loadedBox, "Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), &loadedBox);
    EXPECT_EQ(loadedBox.Position.x, 3);
    // Wood sits in list 1 only, as the link said; textures.at(0) is Wood because it was first in
    // the textures of the content.
    EXPECT_EQ(loadedBox.TriLists.at(1).Shaders, std::vector<core::ObjectRef>{r.textures.at(0)->ref()});
    // The instance copied the geometry and the lists (with their shaders at the time), then got
    // its own link.
    ASSERT_NE(copy->GetMesh(), loadedBox.GetMesh());
    EXPECT_EQ(copy->GetMesh()->GetTriNum(), 1);
    ASSERT_EQ(copy->TriLists.size(), 2u);
    EXPECT_EQ(copy->TriLists[0].Shaders, std::vector<core::ObjectRef>{r.materials.at(0)->ref()});
    // Box got Wood on its list 1 through a link, and links are applied after the instances are
    // made. The copied list is therefore still empty, although the list of Box is not.
    EXPECT_EQ(copy->TriLists[1].Shaders, std::vector<core::ObjectRef>{});
    // The instance of another class copies the same geometry.
    EXPECT_EQ(static_cast<TTriMesh*>(top[1])->GetMesh()->GetVertNum(), 3);
    // Joint links are resolved to the loaded object itself, so the joint points at the same Frame
    // that hangs under the root.
    EXPECT_EQ(loadedBox.skeleton().Joints.at(1).ConnectedObj, top[1]);
}

TEST_F(SceneLoaderTest, PublishingWalksTheGraphParentFirstThenRootThenTheAssets) {
    TestScene scene;
    scene.material("Red");
    scene.root->SetDimensions(1, 1, 0, 0, 1, 1);
    scene.object("A");
    scene.object("B");
    scene.object("C");
    // C is written last but hangs under A, so file order and graph order differ, and the expected
    // names can tell them apart.
    scene.link(LinkType::Parent, "A", 0, "C");
    TEvaluator2D* root = LoadScene(scene.file());
    std::vector<std::string> names;
    std::vector<core::TObject*> objects;
    publishScene([&](std::string_view name, core::TObject* object) {
        names.emplace_back(name);
        objects.push_back(object);
    });
    // The root is published twice, first as Obj at its place in the graph and again as Root behind
    // the objects. C comes before B because the walk finishes the children of A before it goes on
    // to the next sibling.
    EXPECT_EQ(names, (std::vector<std::string>{"Obj", "A", "C", "B", "Root", "Red"}));
    EXPECT_EQ(objects[0], root);
    EXPECT_EQ(objects[4], root);
    EXPECT_TRUE(root->patch(0, 0)->Dirty);
}

// ---- refusals -------------------------------------------------------------------------------

struct Refusal {
    const char* what;
    std::string file;
    // Only a part of the error text: the test searches for it as a substring, so the words around
    // it can change freely.
    const char* message;
};

// The file is taken by value, so the caller's string stays as it was. One byte is replaced in
// place, which keeps the length and the offsets of everything behind it.
std::string withByte(std::string file, std::size_t offset, char value) {
    file[offset] = value;
    return file;
}

std::vector<Refusal> refusals() {
    std::vector<Refusal> cases;
    // The scene is turned into bytes at once, so each case keeps a plain string and its TestScene
    // can end with its block.
    const auto add = [&cases](const char* what, const TestScene& scene, const char* message) {
        cases.push_back({what, scene.file(), message});
    };
    {
        TestScene scene;
        // Only the pointer in the content is cleared; scene.root still owns the surface, and the
        // writer gets no root to write.
        scene.content.root = nullptr;
        scene.object("A");
        add("objects without a root", scene, "no root surface");
    }
    {
        TestScene scene;
        scene.content.root = nullptr;
        // Red does exist, so the shader name can be resolved and the missing root is the only
        // thing wrong. Adding the material after the link makes no difference, as the two go into
        // separate vectors.
        scene.link(LinkType::RootShader, "", 0, "Red");
        scene.material("Red");
        add("a root shader without a root", scene, "has none");
    }
    {
        TestScene scene;
        scene.object("A");
        scene.link(LinkType::Parent, "A", 0, "Nobody");
        add("an unknown object", scene, "\"Nobody\"");
    }
    {
        TestScene scene;
        scene.object("A");
        scene.link(LinkType::ObjectShader, "A", 0, "Nothing");
        add("an unknown shader", scene, "\"Nothing\"");
    }
    {
        TestScene scene;
        scene.object("A");
        // The source exists in the file, but behind its instance. An instance copies its source
        // while the objects are being read, so the source has to come first.
        scene.instance("B", "Later");
        scene.object("Later");
        add("an instance of a later object", scene, "no object before it");
    }
    {
        TestScene scene;
        scene.material("Red");
        scene.object("A");
        // The object has the single list 0 from buildTriangle, so 1 is the first number out of
        // range.
        scene.link(LinkType::ObjectShader, "A", 1, "Red");
        add("a triangle list out of range", scene, "triangle list 1");
    }
    {
        TestScene scene;
        scene.material("Red");
        scene.root->SetDimensions(2, 2, 0, 0, 2, 2);
        // A root of 2 x 2 patches has numbers 0 to 3, which makes 4 the first one past the end.
        scene.link(LinkType::PatchShader, "", 4, "Red");
        add("a patch out of range", scene, "patch 4");
    }
    {
        TestScene scene;
        scene.object("A");
        scene.object("B");
        // The fixture gives its objects no joints, so even joint 0 does not exist.
        scene.link(LinkType::JointConnection, "A", 0, "B");
        add("a joint out of range", scene, "joint 0");
    }
    {
        TestScene scene;
        scene.material("Red");
        scene.object("A");
        // The same material is linked each time: repeats are not merged but take up room in the
        // list until it is full.
        for (int i = 0; i < 65; ++i)
            scene.link(LinkType::ObjectShader, "A", 0, "Red");
        add("a full shader list", scene, "no room");
    }
    {
        TestScene scene;
        scene.object("A");
        scene.object("B");
        scene.link(LinkType::Parent, "A", 0, "B");
        // Either link alone would be fine; the second one closes the circle from A to B and back.
        scene.link(LinkType::Parent, "B", 0, "A");
        add("parents in a cycle", scene, "cycle");
    }
    {
        TestScene scene;
        scene.object("A");
        scene.link(LinkType::Parent, "A", 0, "A");
        add("its own parent", scene, "cycle");
    }
    {
        TestScene scene;
        // O0 to O63 form one chain of 64 objects. O0 has no parent and so hangs under the root,
        // which brings the chain to 65 levels with the root counted.
        for (int i = 0; i < 64; ++i) {
            scene.object("O" + std::to_string(i));
            if (i > 0) scene.link(LinkType::Parent, "O" + std::to_string(i - 1), 0, "O" + std::to_string(i));
        }
        add("a chain deeper than 64", scene, "more than 64");
    }
    {
        // The class byte is the first byte behind the object count; the scene has no assets and
        // an empty root.
        TestScene scene;
        scene.object("A");
        // The offset is a sum of the parts in front of the byte. A change to the file layout ahead
        // of the objects, or an asset added to this scene, moves the byte and has to be followed
        // here.
        const std::size_t at = 64 + 6 * 4 + 1 + (TEvaluator2D::kHeaderSize + 32) + 4;
        cases.push_back({"a class byte out of range", withByte(scene.file(), at, 3), "class byte 3"});
    }
    {
        TTextureDefault plain;
        TestScene scene;
        scene.content.textures = {&plain};
        // This holds only while the texture is the first record in the file; a material in this
        // scene would need a new offset.
        const std::size_t at = 64 + 4 + 4;  // the kind code of the first texture
        cases.push_back({"an unknown texture kind", withByte(scene.file(), at, 9), "unknown kind code 9"});
    }
    {
        TestScene scene;
        scene.object("A");
        std::string file = scene.file();
        // Without the end record the reader looks for one more link and runs out of bytes at its
        // type, hence the message.
        file.pop_back();  // the end record
        cases.push_back({"no end record", file, "link type"});
    }
    return cases;
}

TEST_F(SceneLoaderTest, MalformedScenesAreRefusedWithTheProblemAndLeaveNothingBehind) {
    for (const Refusal& c : refusals()) {
        // The scenes behind the cases are gone by now and only their bytes are left, so a higher
        // count after the load can only come from objects the loader did not free.
        const std::size_t liveBefore = core::liveObjectCount();
        try {
            LoadScene(c.file);
            // This records the failure without leaving the test, so the cases after it still run.
            ADD_FAILURE() << c.what << " was loaded";
        } catch (const SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
        EXPECT_EQ(core::liveObjectCount(), liveBefore) << c.what;
        EXPECT_EQ(sceneRoot(), nullptr) << c.what;
        EXPECT_EQ(assetRegistries().materials.size(), 0u) << c.what;
        // The check without loading must refuse the same files as the loader, or a scene could
        // pass the one and fail in the other.
        EXPECT_THROW(checkSceneFile(c.file), SceneError) << c.what;
    }
}

TEST_F(SceneLoaderTest, EveryTruncationOfASceneIsRefused) {
    TestScene scene;
    scene.material("Red");
    scene.root->SetDimensions(1, 1, 0, 0, 1, 1);
    scene.object("A");
    scene.instance("B", "A");
    scene.link(LinkType::ObjectShader, "A", 0, "Red");
    const std::string file = scene.file();
    // The complete file has to pass first; if it were refused too, the refusals below would prove
    // nothing about truncation.
    checkSceneFile(file);
    // The lengths run from 0, the empty file, to one byte short of the whole, where just the end
    // record is missing.
    for (std::size_t length = 0; length < file.size(); ++length)
        ASSERT_THROW(checkSceneFile(std::string_view(file).substr(0, length)), SceneError) << length;
}

TEST_F(SceneLoaderTest, ReadingTheContentTakesEverythingUpToTheLimit) {
    // Makes a reader that hands out `total` bytes in pieces of whatever size is asked for, then
    // returns 0 as the end of the data. The lambda is mutable because it counts in its own
    // `handed`, so each source starts afresh.
    const auto source = [](std::size_t total) {
        return [total, handed = std::size_t{0}](char* buffer, std::size_t count) mutable {
            const std::size_t n = std::min(count, total - handed);
            std::memset(buffer, 'x', n);
            handed += n;
            return n;
        };
    };
    EXPECT_EQ(readSceneContent(source(3'000'000), 3'000'000).size(), 3'000'000u);
    // One byte over the limit must throw, not return a content cut off at the limit; exactly the
    // limit, above, is still accepted.
    EXPECT_THROW(readSceneContent(source(3'000'001), 3'000'000), SceneError);
}

}  // namespace
}  // namespace kx::render
