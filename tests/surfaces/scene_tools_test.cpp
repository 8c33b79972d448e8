// The text side of kx scene: the JSON reader and the description, down to the scene file the
// loader reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "json.h"
#include "mesh/tri_mesh.h"
#include "render/scene_loader.h"
#include "render/texture_settings.h"
#include "scene/renderer_state.h"
#include "scene_builder.h"
#include "scene_fixtures.h"
#include "scene_json.h"

namespace kx::tool {
namespace {

using render::testing::SceneLoaderTest;

// Parses one document that holds each kind of value and checks both the decoded values and where
// they begin. The text spans two lines so that a place on the second line can be checked as well.
TEST(Json, ReadsEveryKindOfValueAndKnowsWhereEachBegins) {
    const json::Value doc = json::parse(
        "{\"a\": [1, -2.5e1, 0.125],\n \"s\": \"tab\\t\\u00e9\\ud83d\\ude00\", \"t\": true, \"n\": null, \"o\": {}}");
    ASSERT_TRUE(doc.isObject());
    // Comparing whole vectors also pins the order: the keys come back as they stand in the text,
    // not sorted.
    EXPECT_EQ(doc.keys, (std::vector<std::string>{"a", "s", "t", "n", "o"}));
    EXPECT_EQ(doc.find("a")->items[1].number, -25);
    EXPECT_EQ(doc.find("s")->text, "tab\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_TRUE(doc.find("t")->boolean);
    EXPECT_EQ(doc.find("n")->kind, json::Value::Kind::Null);
    // A place is line:column, both counted from 1, and points at the first character of the value.
    // On the second line a space, "s", the colon and another space fill columns 1 to 6, so the
    // opening quote is at 7.
    EXPECT_EQ(doc.find("s")->place(), "2:7");
    // An absent member gives a null pointer rather than an exception, so the lookups above may be
    // dereferenced only because their names are in the text.
    EXPECT_EQ(doc.find("missing"), nullptr);
}

// Feeds the parser one malformed text after another and looks for a fragment of the expected
// message in the ParseError. Fragments that begin with a line and column pin the place too.
TEST(Json, RefusesWhatIsNotStrictJsonWithItsPlace) {
    struct Case {
        // A std::string, unlike in the tables further down, because the nesting case is put
        // together at run time.
        std::string text;
        const char* message;
    };
    // In [01] the number ends after the 0, so the 1 stands where a comma or bracket is due. The
    // nesting case opens 301 brackets and closes 301, so depth is the only thing wrong with it.
    const Case cases[] = {
        {"", "1:1: the text ends where a value should be"},
        {"{\"a\": 1,}", "1:9: expected a member name"},
        {"[1 2]", "1:4: expected ',' or ']'"},
        {"{\"a\": 1, \"a\": 2}", "given twice"},
        {"[01]", "expected ',' or ']'"},
        {"[1.]", "a digit after the decimal point"},
        {"[1e999]", "out of range"},
        {"\"\\x\"", "unknown escape"},
        {"\"\\ud800\"", "without a low one"},
        {"\"line\nbreak\"", "a control character"},
        {"// comment\n{}", "expected a value"},
        {"{} {}", "after the value"},
        {"[" + std::string(300, '[') + std::string(301, ']'), "nested more than 200"},
        {"{\"a\": [1, 2", "the text ends where ',' or ']' should follow"},
    };
    for (const Case& c : cases) {
        try {
            json::parse(c.text);
            // Reached only if parse returned normally. The failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.text << " was read";
        } catch (const json::ParseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.text << ": " << error.what();
        }
    }
}

// Adds nothing to the loader's fixture; it gives these tests a suite name of their own.
class SceneDescriptionTest : public SceneLoaderTest {};

// Takes one description the whole way: JSON text to builder, builder to scene file, scene file
// through the loader, then checks on the live objects. A value lost at any step shows up here.
TEST_F(SceneDescriptionTest, ADescriptionBecomesTheSceneItDescribes) {
    SceneBuilder builder;
    // A surface of 2 x 1 patches needs 3 rows of 5 heights, because neighbouring patches share
    // their edge points: 2 * 1 + 1 rows and 2 * 2 + 1 columns.
    buildSceneFromJson(json::parse(R"({
      "camera": {"position": [0, 0, 10], "target": [0, 0, 0]},
      "materials": [{"name": "Red", "diffuse": [1, 0, 0], "shininess": 20}],
      "render_settings": [{"name": "Lit", "lighting": "enable", "blend": {"state": "enable", "src": "one", "dst": "zero"}}],
      "texture_settings": [{"name": "Unit1", "unit": 1, "texture_2d": "enable"}],
      "textures": [{"name": "Plain", "kind": "default"}, {"name": "Mirror", "kind": "dynamic_2d", "width": 32, "height": 16}],
      "fragment_programs": [{"name": "Tint", "text": "!!ARBfp1.0\nEND\n"}],
      "root": {"patches": [2, 1], "size": [4, 2], "heights": [[0,0,0,0,0],[0,1,0,2,0],[0,0,0,0,0]],
               "flat": [[0, 0]], "shaders": ["Lit"], "patch_shaders": [{"patch": [1, 0], "shaders": ["Red"]}]},
      "meshes": [{"name": "Tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [[0,1,2]],
                  "normals": [[0,0,1],[0,0,1],[0,0,1]], "colors": [[1,0,0,1],[0,1,0,1],[0,0,1,1]],
                  "tex_coords": [[0,0],[1,0],[0,1]], "lists": [{"first": 0, "last": 0, "shaders": ["Red", "Plain"]}]}],
      "objects": [{"name": "A", "mesh": "Tri", "position": [1, 2, 3], "scale": [2, 2, 2], "shadow": {"mode": 1}},
                  {"name": "B", "instance_of": "A", "parent": "A", "class": "animesh", "visible": false}],
      "links": [{"type": "root_shader", "shader": "Red"}]
    })"),
                       builder);
    mesh::TEvaluator2D* root = render::LoadScene(builder.sceneFile());
    ASSERT_NE(root, nullptr);
    // The camera stands at z = 10 and looks at the origin, so the view moves the world by -10
    // along z.
    EXPECT_FLOAT_EQ(scene::rendererState().viewMatrix.m[14], -10);
    const render::AssetRegistries& r = render::assetRegistries();
    EXPECT_EQ(r.materials.at(0)->GetShininessValue(), 20);
    EXPECT_EQ(r.fragmentPrograms.at(0)->GetName(), "Tint");
    EXPECT_EQ(r.textureSettings.at(0)->selectedUnit(), 1);
    // The heights are control points, not points the surface passes through. At the middle of a
    // patch the centre point weighs 1/2 in each direction, so a height of 1 gives 1 * 0.25 and the
    // 2 in the next patch gives 0.5.
    EXPECT_EQ(root->evaluate(1, 1).y, 0.25f);
    EXPECT_EQ(root->evaluate(3, 1).y, 0.5f);
    EXPECT_TRUE(root->patch(0, 0)->Flat);
    // The high-x flag is missing because the curved patch (1, 0) lies on that side; the other
    // three sides have no neighbour.
    EXPECT_EQ(root->patch(0, 0)->EdgeFlags, mesh::kEdgeLowZ | mesh::kEdgeHighZ | mesh::kEdgeLowX);
    // One is Lit from the root's own list, the other is Red, added by the root_shader link.
    EXPECT_EQ(root->defaultShaders().size(), 2u);
    EXPECT_EQ(root->patch(1, 0)->Shaders.size(), 1u);
    // B names A as its parent, so only A hangs directly below the root.
    ASSERT_EQ(root->GetChildren(), 1);
    auto& a = *static_cast<mesh::TTriMesh*>(root->GetChild(0));
    EXPECT_EQ(a.Position.y, 2);
    EXPECT_EQ(a.ShadowMode, 1);
    // The bounds are those of the triangle.
    EXPECT_EQ(a.Max.x, 1);
    // This is the middle of the box from 0 to 1, not the triangle's centroid at 1/3, and the
    // object's scale of 2 does not enter into it.
    EXPECT_FLOAT_EQ(a.Cent.y, 0.5f);
    EXPECT_EQ(a.arrays.ColorComponents, 4);
    EXPECT_EQ(a.arrays.TexUnits, 1);
    EXPECT_EQ(a.TriLists.at(0).ShaderCount(), 2);
    auto& b = *static_cast<mesh::TTriMesh*>(a.GetChild(0));
    EXPECT_FALSE(b.Visible);
    EXPECT_EQ(b.TriLists.at(0).ShaderCount(), 2);  // its mesh's shaders, linked for the copy too
    EXPECT_EQ(b.arrays.Normals.size(), 3u);
}

// Each description is valid JSON but cannot be used. The expected fragments cover the place, the
// path to the value and the reason, at least one of them per case.
TEST_F(SceneDescriptionTest, UnusableDescriptionsAreRefusedWithThePlaceAndPathOfTheValue) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In the first case the value "Nothing" opens at column 36. The mesh with one vertex allows
    // only index 0, hence "from 0 to 0", and an empty normals array is refused rather than taken
    // as left out.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "mesh": "Nothing"}]})", "1:36: scene.objects[0].mesh: no mesh of that name"},
        {R"({"materials": [{"name": "M", "difuse": [1, 0, 0]}]})", "scene.materials[0]: has no member \"difuse\""},
        {R"({"root": {"patches": [0, 2], "size": [1, 1]}})", "scene.root.patches[0]: expected a whole number"},
        {R"({"root": {"patches": [2, 2], "size": [1, -1]}})", "not positive"},
        {R"({"root": {"patches": [1, 1], "size": [1, 1], "heights": [[0, 0, 0]]}})", "expected 3 rows"},
        {R"({"root": {"patches": [1, 1], "size": [1, 1], "shaders": ["Grass"]}})", "no asset is called \"Grass\""},
        {R"({"meshes": [{"name": "T", "vertices": [[0,0,0]], "triangles": [[0, 0, 1]]}]})", "from 0 to 0"},
        {R"({"meshes": [{"name": "T", "vertices": [[0,0,0]], "triangles": [], "normals": []}]})", "one entry per vertex"},
        {R"({"textures": [{"name": "T", "file": "/no/such/picture.png"}]})", "scene.textures[0].file"},
        {R"({"textures": [{"name": "T", "kind": "4d"}]})", "none of 1d, 2d"},
        {R"({"render_settings": [{"name": "R", "lighting": "maybe"}]})", "\"maybe\" is none of leave, enable"},
        {R"({"objects": [{"name": "B", "instance_of": "A"}]})", "scene.objects[0].instance_of"},
        {R"({"objects": [{"name": "A", "mesh": "X", "instance_of": "Y"}]})", "either \"mesh\" or \"instance_of\""},
        {R"({"meshes": [{"name": "T", "vertices": [[0,0,0]], "triangles": []}],
             "objects": [{"name": "A", "mesh": "T", "parent": "Nobody"}]})",
         "scene.objects[0].parent: no object is called \"Nobody\""},
        {R"({"camera": {"position": [1, 2, 3], "target": [1, 2, 3]}})", "looks nowhere"},
        {R"({"objects": 5})", "scene.objects: expected an array"},
        {R"({"materials": [{"name": "This name is far longer than the sixty-three characters a name may have"}]})",
         "at most 63"},
    };
    for (const Case& c : cases) {
        // A fresh builder for each case keeps names taken by one description from clashing with
        // the next.
        SceneBuilder builder;
        try {
            buildSceneFromJson(json::parse(c.text), builder);
            // Called inside the try so that a refusal counts whether it comes while reading the
            // description or while making the scene file.
            builder.sceneFile();
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const DescriptionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.text << ": " << error.what();
        }
    }
}

#if KX_WITH_IMPORT
// A description that imports a model beside its own objects: the model's names give way to the
// description's, its top object takes the description's name and place, and a copy of one of its
// objects draws with the same shaders.
// The description lies in a folder given relative to the working folder, as `kx scene
// maps/world.json` gives it; the model's picture lies beside the model.
TEST_F(SceneDescriptionTest, AModelJoinsTheDescribedScene) {
    // The process id keeps test runs that go on side by side out of each other's folder.
    const std::filesystem::path folder = "kx_model_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // builder reads it.
    std::ofstream(folder / "post.obj")
        << "mtllib post.mtl\no Post\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl Paint\nf 1/1 2/1 3/1\n";
    std::ofstream(folder / "post.mtl") << "newmtl Paint\nKd 0 0 1\nmap_Kd dot.tga\n";
    // A TGA of one white texel: uncompressed true colour, 1 x 1, 24 bits.
    std::ofstream(folder / "dot.tga", std::ios::binary)
        << std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\xff\xff\xff", 21);
    // The folder is what "post.obj" is resolved against, since the file does not lie in the
    // working folder itself.
    SceneBuilder builder(core::AssetReader(), folder.string());
    // References cross between the sections: the model's parent, Base, is a described object,
    // while Copy is an instance of Post, which exists only once the model has been read.
    const std::vector<std::string> warnings = buildSceneFromJson(json::parse(R"({
      "materials": [{"name": "Paint", "diffuse": [1, 0, 0]}],
      "meshes": [{"name": "Tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [[0,1,2]], "shaders": ["Paint"]}],
      "models": [{"file": "post.obj", "name": "Sign", "position": [4, 5, 6], "parent": "Base"}],
      "objects": [{"name": "Base", "mesh": "Tri"},
                  {"name": "Copy", "instance_of": "Post", "parent": "Sign", "position": [1, 0, 0]}]
    })"),
                                                                 builder);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    mesh::TEvaluator2D* root = render::LoadScene(builder.sceneFile());
    // Done after loading but before the first ASSERT, which would leave the test at once and the
    // folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildren(), 1);
    scene::TObj& base = *root->GetChild(0);
    ASSERT_EQ(base.GetName(), "Base");
    ASSERT_EQ(base.GetChildren(), 1);
    scene::TObj& sign = *base.GetChild(0);
    EXPECT_EQ(sign.GetName(), "Sign");
    EXPECT_EQ(sign.Position.z, 6);
    ASSERT_EQ(sign.GetChildren(), 2);
    auto& post = *static_cast<mesh::TTriMesh*>(sign.GetChild(0));
    auto& copy = *static_cast<mesh::TTriMesh*>(sign.GetChild(1));
    EXPECT_EQ(post.GetName(), "Post");
    EXPECT_EQ(copy.GetName(), "Copy");
    // The model's Paint is blue and keeps its colour under a name of its own.
    const render::AssetRegistries& r = render::assetRegistries();
    const render::TMaterial* paint = nullptr;
    // Searched by name, so the test does not depend on where the imported material lands in the
    // registry.
    for (std::size_t i = 0; i < r.materials.size(); ++i)
        if (r.materials.at(i)->GetName() == "Paint_2") paint = r.materials.at(i);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->color(render::TMaterial::Color::Diffuse).value[2], 1);
    // The described Paint keeps both its name and its red; the clash changed only the imported
    // one.
    EXPECT_EQ(r.materials.at(0)->color(render::TMaterial::Color::Diffuse).value[0], 1);
    for (const mesh::TTriMesh* obj : {&post, &copy}) {
        ASSERT_EQ(obj->TriLists.size(), 1u) << obj->GetName();
        ASSERT_EQ(obj->TriLists.at(0).ShaderCount(), 4) << obj->GetName() << ": settings, Paint_2, unit, texture";
        // Comparing references rather than names shows that Post and Copy both use the imported
        // blue material and not the described Paint.
        EXPECT_EQ(obj->TriLists.at(0).Shaders[1], paint->ref()) << obj->GetName();
    }
    EXPECT_EQ(copy.GetMesh()->GetTriNum(), 1);
}

// Covers a missing file, a name already taken, an unknown member, an unknown parent, and an object
// whose name the model already brought in. In that last case the error is placed at the object,
// not at the model.
TEST_F(SceneDescriptionTest, AModelThatCannotJoinIsRefusedAtItsEntry) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kx_model_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "post.obj") << "o Post\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"models": [{"file": "nothing.obj", "name": "A"}]})", "scene.models[0].file: "},
        {R"({"materials": [{"name": "A"}], "models": [{"file": "post.obj", "name": "A"}]})",
         "\"A\" is given to an object or asset already"},
        {R"({"models": [{"file": "post.obj", "name": "A", "shaders": []}]})", "scene.models[0]: has no member \"shaders\""},
        {R"({"models": [{"file": "post.obj", "name": "A", "parent": "Nobody"}]})", "no object is called \"Nobody\""},
        {R"({"models": [{"file": "post.obj", "name": "A"}], "objects": [{"name": "Post", "instance_of": "A"}]})",
         "scene.objects[0].name: a second object of that name"},
    };
    for (const Case& c : cases) {
        SceneBuilder builder(core::AssetReader(), folder.string());
        try {
            buildSceneFromJson(json::parse(c.text), builder);
            builder.sceneFile();
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const DescriptionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.text << ": " << error.what();
        }
    }
    // The checks in the loop are non-fatal, so a failed case still lets the test get here and
    // clear the folder.
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace kx::tool
