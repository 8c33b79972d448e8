// Scenes in the real player, made as a user makes them: `kx scene` writes the scene file from a
// description, `kx pack` packs it with a Pascal script, and kxplayer loads it, publishes its
// objects to the script's globals and draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../host/player_fixture.h"
#include "package/package_writer.h"
#include "render/scene_file.h"
#include "scene_fixtures.h"
#include "support/display.h"
#include "support/files.h"
#include "support/image.h"
#include "support/tool_run.h"

namespace kx::render {
namespace {

using host::testing::PlayerProcess;
using kx::testing::Image;
using kx::testing::pixelNear;

class ScenePlayerTest : public kx::testing::DisplayTest {
  protected:
    void SetUp() override {
        // Overriding SetUp replaces the one of the base class, so it has to be called here for the
        // display to come up before a test starts the player.
        DisplayTest::SetUp();
        folder = kx::testing::freshTestFolder("scenes");
    }

    // The path is not quoted; tests that put it on a command line add the single quotes
    // themselves.
    std::string path(const std::string& name) const { return folder + "/" + name; }
    void write(const std::string& name, const std::string& text) const { kx::testing::writeFile(path(name), text); }

    // `kx` with the arguments; its exit status, with what it printed in `output`.
    int kx(const std::string& arguments, std::string& output) const {
        // No folder is passed, so kx runs in the current folder of the test, and the arguments
        // need full paths from path().
        const kx::testing::ToolResult run = kx::testing::runKx(arguments);
        output = run.output;
        return run.status;
    }

    std::string folder;
};

// An 8 x 8 checker of red and white squares of 4 x 4 texels, as an uncompressed 24-bit TGA.
std::string checkerPicture() {
    // The TGA header is 18 bytes, and those left at zero mean no image ID, no colour map and an
    // origin of 0, 0. The pixels therefore start right behind it.
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    // Width and height are 16-bit values with the low byte first, so 8 fits in bytes 12 and 14 and
    // the high bytes stay 0.
    tga[12] = 8;
    tga[14] = 8;
    tga[16] = 24;
    tga[17] = 0x20;  // top row first
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The square numbers of column and row are added: texel (3, 0) gives 0 and is red, (4,
            // 0) gives 1 and is white, (4, 4) gives 2 and is red again.
            const bool red = ((x / 4) + (y / 4)) % 2 == 0;
            // The length is given because the red texel starts with a zero byte; without it the
            // string would end there and be empty.
            tga += red ? std::string("\x00\x00\xff", 3) : std::string("\xff\xff\xff", 3);  // B, G, R
        }
    return tga;
}

// A cube of side 2 around its origin, its six faces each with the whole texture.
const char* const kCube = R"("vertices": [
      [-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1],  [1,-1,-1],[-1,-1,-1],[-1,1,-1],[1,1,-1],
      [-1,1,1],[1,1,1],[1,1,-1],[-1,1,-1],  [-1,-1,-1],[1,-1,-1],[1,-1,1],[-1,-1,1],
      [1,-1,1],[1,-1,-1],[1,1,-1],[1,1,1],  [-1,-1,-1],[-1,-1,1],[-1,1,1],[-1,1,-1]],
    "triangles": [[0,1,2],[0,2,3],[4,5,6],[4,6,7],[8,9,10],[8,10,11],[12,13,14],[12,14,15],
                  [16,17,18],[16,18,19],[20,21,22],[20,22,23]],
    "tex_coords": [[0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1],
                   [0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1]])";

// A lit green ground of 4 x 4 patches with a hill (the middle point of patch (2, 2) raised to 12), two checkered cubes (the second an instance of the
// first) and a blue cube on top of the first one, seen from above and in front.
std::string sceneDescription() {
    // The text is cut in two so that kCube can go between. Four patches a side share their edge
    // points, which makes 4 * 2 + 1 = 9 heights a side, and the middle of patch (2, 2) is row and
    // column 2 * 2 + 1 = 5. Box3 copies the textured list of Box1 and then gets Blue, which turns
    // texturing off. Its position is relative to Box1, so its centre is at height 1 + 2.5 = 3.5.
    return std::string(R"({
  "camera": {"position": [0, 9, 12], "target": [0, 0, 0]},
  "materials": [{"name": "Grass", "ambient": [0.1, 0.3, 0.1], "diffuse": [0.2, 0.8, 0.2]}],
  "textures": [{"name": "Checker", "file": "checker.tga", "min_filter": "nearest", "mag_filter": "nearest"}],
  "render_settings": [
    {"name": "Ground", "lighting": "enable", "texturing": "disable"},
    {"name": "Textured", "lighting": "disable", "texturing": "enable", "color": [1, 1, 1]},
    {"name": "Blue", "lighting": "disable", "texturing": "disable", "color": [0.1, 0.2, 0.9]}
  ],
  "texture_settings": [{"name": "Unit0", "unit": 0, "texture_2d": "enable", "env_mode": "modulate"}],
  "root": {
    "patches": [4, 4], "origin": [-8, -8], "size": [16, 16], "resolution": [6, 6],
    "heights": [[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],
                [0,0,0,0,0,0,0,0,0],[0,0,0,0,0,12,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],
                [0,0,0,0,0,0,0,0,0]],
    "shaders": ["Ground", "Grass"]
  },
  "meshes": [{"name": "Cube", )") +
           kCube + R"(, "shaders": ["Textured", "Unit0", "Checker"]}],
  "objects": [
    {"name": "Box1", "mesh": "Cube", "position": [-3, 1, 0]},
    {"name": "Box2", "instance_of": "Box1", "position": [3, 1, 0], "rotation": [0, 30, 0]},
    {"name": "Box3", "instance_of": "Box1", "parent": "Box1", "position": [0, 2.5, 0], "scale": [0.5, 0.5, 0.5],
     "shaders": [{"list": 0, "shader": "Blue"}]}
  ]
})";
}

// Publishing fills the globals by name. box2 and BOX3 are spelt unlike the scene's Box2 and Box3
// on purpose of the check below: Pascal ignores case, so the match must too. A variable that was
// not filled stays nil and its line is missing from the log.
const char* const kScript = R"(
var
  Root: TEvaluator2D;
  Box1, box2, BOX3: TTriMesh;
  Checker: TTexture;
  P: TVec3f;
begin
  if Root <> nil then WriteLn('root published');
  if Box1 <> nil then begin
    Box1.GetPosv(P);
    WriteLn('Box1 at ' + f2s(P.X));
  end;
  if box2 <> nil then WriteLn('Box2 published');
  if BOX3 <> nil then WriteLn('Box3 under ' + BOX3.GetParent.GetName);
  if Checker <> nil then WriteLn('texture ' + Checker.GetName);
  Root.Evaluate(2, 2, P);
  WriteLn('hill ' + f2s(P.Y));
  kxDrawScene;
  SwapBuffers;
end.
)";

TEST_F(ScenePlayerTest, ASceneMadeByKxSceneIsPackedLoadedPublishedAndDrawn) {
    write("checker.tga", checkerPicture());
    write("world.json", sceneDescription());
    write("world.pas", kScript);
    std::string output;
    // The scene has to be written before it can be packed, and each step stops the test when it
    // fails, since the next one needs its file.
    ASSERT_EQ(kx("scene '" + path("world.json") + "' -o '" + path("world.kxscene") + "'", output), 0) << output;
    ASSERT_EQ(kx("pack --script '" + path("world.pas") + "' --scene '" + path("world.kxscene") +
                     "' --package-only -o '" + path("world.kxp") + "'",
                 output),
              0)
        << output;
    PlayerProcess player({"--package", path("world.kxp"), "LOG", "--screenshot", "{folder}/frame.png"});
    // Waiting for the end comes first: only then are the log and the screenshot complete.
    ASSERT_EQ(player.wait(), 0) << player.errorText();
    // The log lies beside the package.
    std::ifstream log(path("world.log"));
    // getline removes the line feed only, so a carriage return before it is cut off here. When
    // there is none, find gives npos and substr keeps the whole line.
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    // The hill is 3 high, not 12, because the surface does not pass through its middle control
    // point. Patch (2, 2) covers 0 to 4 both ways, so (2, 2) is its centre, where the middle point
    // of a quadratic patch weighs 0.5 * 0.5: 12 * 0.25 = 3.
    EXPECT_EQ(lines, (std::vector<std::string>{"root published", "Box1 at -3", "Box2 published", "Box3 under Box1",
                                               "texture Checker", "hill 3"}));
    const Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    ASSERT_GT(frame.width, 0);
    // The copy keeps the frame in the test output for a look afterwards. Without
    // overwrite_existing, copy_file would throw when an earlier run had left one.
    std::filesystem::copy_file(player.folder() + "/frame.png", kx::testing::testOutputPath("frame"),
                               std::filesystem::copy_options::overwrite_existing);
    // The blue is the colour of the render setting times 255: 0.1, 0.2, 0.9 give 25.5, 51, 229.5,
    // rounded to 26, 51, 230. Lighting is off for it and for the cubes, so these colours can be
    // compared almost exactly.
    const kx::testing::Rgba blue{26, 51, 230}, red{255, 0, 0}, white{255, 255, 255};
    // The lit ground below the cubes.
    const kx::testing::Rgba ground = frame.at(frame.width / 2, frame.height - 10);
    // The ground is lit, so its exact shade depends on the light; the test asks only that green
    // leads the other two channels clearly.
    EXPECT_TRUE(ground.g > 100 && ground.g > ground.r + 40 && ground.g > ground.b + 40) << ground;
    // Somewhere on each cube there is red and white; the small cube on the first is blue.
    const auto has = [&frame](kx::testing::Rgba colour, int x0, int x1, int y0, int y1) {
        // A whole area is searched because the place of a single square depends on the projection
        // and the window size. x1 and y1 are not included, so frame.width and frame.height would
        // be valid limits.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixelNear(frame, x, y, colour, 4)) return true;
        return false;
    };
    const int w = frame.width, h = frame.height;
    // Box1 stands at x = -3 and Box2 at x = 3, so each is looked for in its own half of the frame.
    // Blue is searched for on the left in the upper half, as Box3 sits above Box1.
    EXPECT_TRUE(has(red, w / 8, w / 2, h / 4, 3 * h / 4));
    EXPECT_TRUE(has(white, w / 8, w / 2, h / 4, 3 * h / 4));
    EXPECT_TRUE(has(red, w / 2, 7 * w / 8, h / 4, 3 * h / 4));
    EXPECT_TRUE(has(blue, w / 8, w / 2, 0, h / 2));
}

#if KX_WITH_IMPORT
// A textured crate: four faces of the material Wood (a 4 x 4 picture beside the model), two of
// the blue material Paint.
const char* const kCrateObj = R"(mtllib crate.mtl
o Crate
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Wood
f 1/1 2/2 3/3 4/4
f 6/1 5/2 8/3 7/4
f 4/1 3/2 7/3 8/4
f 5/1 6/2 2/3 1/4
usemtl Paint
f 2/1 6/2 7/3 3/4
f 5/1 1/2 4/3 8/4
)";

// The names must match the usemtl lines of the model. The picture has no folder in its name, so
// the import has to find it beside the model.
const char* const kCrateMtl = "newmtl Wood\nKd 1 1 1\nmap_Kd wood.tga\nnewmtl Paint\nKd 0.2 0.3 0.9\n";

// Two browns, in texels of 4 x 4.
std::string woodPicture() {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    tga[17] = 0x20;
    // Adding the row number i / 4 shifts every other row by one texel: i = 3 ends the first row
    // with an odd sum, and i = 4 starts the second with 4 + 1 = 5, odd as well. The browns so form
    // a checker, not stripes.
    for (int i = 0; i < 16; ++i)
        tga += (i + i / 4) % 2 ? std::string("\x00\x40\x80", 3) : std::string("\x20\x80\xc0", 3);
    return tga;
}

// Packs three bytes into 24 bits and writes them as four digits of 6 bits. A short last group is
// filled up with zero bits; n bytes need n + 1 digits and the rest become '='. The single byte "M"
// (77) gives the digits 19 and 16 and so "TQ==". The cast to unsigned char keeps bytes above 127
// from turning negative and spilling into the bits of their neighbours.
std::string toBase64(const std::string& data) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        unsigned triple = 0;
        for (std::size_t k = 0; k < 3; ++k)
            triple = triple << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(triple >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A red square panel of side 2, lifted by 0.5, with its buffer inside the file.
std::string panelGltf() {
    // The buffer holds 4 positions (48 bytes), 4 normals (48) and 6 indices (12), 108 bytes in
    // all. The byteLength and byteOffset values in the JSON repeat these sizes, so a change to the
    // data has to be made there too.
    std::string data;
    // Copies the bytes of a value as they lie in memory. The type of the argument sets the size,
    // so callers must pass exactly the type that the accessor declares.
    const auto put = [&data](auto value) { data.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (const float v : {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, 1.f, 1.f, 0.f, -1.f, 1.f, 0.f})
        put(v);
    for (int k = 0; k < 4; ++k)
        for (const float v : {0.f, 0.f, 1.f})
            put(v);
    // Component type 5123 is an unsigned 16-bit integer, hence the cast; a plain int would write
    // four bytes for each index.
    for (const int i : {0, 1, 2, 0, 2, 3})
        put(static_cast<std::uint16_t>(i));
    const std::string base64 = toBase64(data);
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Panel", "mesh": 0, "translation": [0, 0.5, 0]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 0}]}],
  "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1], "metallicFactor": 0}}],
  "buffers": [{"byteLength": 108, "uri": "data:application/octet-stream;base64,)" +
           base64 + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 96, "byteLength": 12}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, -1, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
                {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}]})";
}

TEST_F(ScenePlayerTest, ModelsImportedWithKxImportAreDrawnWithTheirMaterials) {
    write("crate.obj", kCrateObj);
    write("crate.mtl", kCrateMtl);
    write("wood.tga", woodPicture());
    write("panel.gltf", panelGltf());
    // One script serves both models: a scene has either Crate or Panel, the other variable stays
    // nil, and the log shows which one was published.
    write("show.pas", "var Crate, Panel: TTriMesh;\nbegin\n  if Crate <> nil then WriteLn('crate');\n"
                      "  if Panel <> nil then WriteLn('panel');\n  kxDrawScene;\n  SwapBuffers;\nend.\n");
    struct Case {
        const char* model;
        const char* log;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*looks)(const kx::testing::Rgba&);
    };
    const Case cases[] = {
        {"crate.obj", "crate", [](const kx::testing::Rgba& c) { return c.r > 80 && c.r > c.g + 20 && c.g > c.b + 20; }},
        {"panel.gltf", "panel", [](const kx::testing::Rgba& c) { return c.r > 150 && c.g < 60 && c.b < 60; }},
    };
    for (const Case& c : cases) {
        // The scene, package, log and picture of a case are all named after its model, so the
        // second case does not overwrite the files of the first.
        const std::string base = std::filesystem::path(c.model).stem().string();
        std::string output;
        ASSERT_EQ(kx("import '" + path(c.model) + "' -o '" + path(base + ".kxscene") + "'", output), 0) << output;
        ASSERT_EQ(kx("pack --script '" + path("show.pas") + "' --scene '" + path(base + ".kxscene") +
                         "' --package-only -o '" + path(base + ".kxp") + "'",
                     output),
                  0)
            << output;
        PlayerProcess player({"--package", path(base + ".kxp"), "LOG", "--screenshot", path(base + ".png")});
        ASSERT_EQ(player.wait(), 0) << player.errorText();
        std::ifstream log(path(base + ".log"));
        std::string line;
        std::getline(log, line);
        EXPECT_EQ(line.substr(0, line.find('\r')), c.log);
        const Image frame = kx::testing::readPng(path(base + ".png"));
        ASSERT_GT(frame.width, 0) << c.model;
        std::filesystem::copy_file(path(base + ".png"), kx::testing::testOutputPath(base),
                                   std::filesystem::copy_options::overwrite_existing);
        // The model fills the middle of the view.
        EXPECT_TRUE(c.looks(frame.at(frame.width / 2, frame.height / 2))) << c.model << ": " << frame.at(frame.width / 2, frame.height / 2);
        // The corner lies outside the model and must show the clear colour. This also proves that
        // the middle pixel was drawn by the model and is not just background.
        EXPECT_EQ(frame.at(4, 4), (kx::testing::Rgba{0, 0, 255})) << c.model;
        // The conversion to std::string compares the text; two plain pointers would be compared by
        // address.
        if (c.log == std::string("crate")) {
            // The side of the second material is in view too, lit blue (not the clear colour).
            bool paint = false;
            for (int x = frame.width / 2; x < frame.width && !paint; ++x) {
                const kx::testing::Rgba p = frame.at(x, frame.height / 2);
                // The clear colour has blue at 255 and green at 0, so the limits on p.b and p.g
                // both rule it out, while the first one rules out the browns of the wood.
                paint = p.b > p.r + 40 && p.g > 20 && p.b < 250;
            }
            EXPECT_TRUE(paint);
        }
    }
}
#endif

TEST_F(ScenePlayerTest, KxPackRefusesWhatIsNoSceneFileAndStoresAScenesBytesAsTheyAre) {
    write("game.pas", "begin end.\n");
    write("raw.bin", "plain bytes");
    std::string output;
    EXPECT_EQ(kx("pack --script '" + path("game.pas") + "' --scene '" + path("raw.bin") + "' --package-only -o '" +
                     path("game.kxp") + "'",
                 output),
              1);
    EXPECT_NE(output.find("not a scene file"), std::string::npos) << output;
    // A refused pack must leave no package behind. The name is used again below, so a leftover
    // would also blur what the second run wrote.
    EXPECT_FALSE(std::filesystem::exists(path("game.kxp")));

    // Every section of a description may be left out, so an empty object still gives a valid scene
    // file.
    write("empty.json", "{}");
    ASSERT_EQ(kx("scene '" + path("empty.json") + "' -o '" + path("empty.kxscene") + "'", output), 0) << output;
    ASSERT_EQ(kx("pack --script '" + path("game.pas") + "' --scene '" + path("empty.kxscene") +
                     "' --package-only -o '" + path("game.kxp") + "'",
                 output),
              0)
        << output;
    std::ifstream scene(path("empty.kxscene"), std::ios::binary), package(path("game.kxp"), std::ios::binary);
    // Stream buffer iterators take every byte, while formatted reading would skip white space;
    // binary mode keeps line ends unchanged for the comparison.
    const std::string sceneBytes{std::istreambuf_iterator<char>(scene), {}};
    const std::string packageBytes{std::istreambuf_iterator<char>(package), {}};
    EXPECT_NE(packageBytes.find(sceneBytes), std::string::npos);
}

TEST_F(ScenePlayerTest, ThePlayerEndsWithAFailureForASceneItRefuses) {
    // The package is built here without `kx scene` or `kx pack`, so the cycle reaches the player
    // whatever checks those tools make.
    testing::TestScene scene;
    scene.object("A");
    scene.object("B");
    scene.link(LinkType::Parent, "A", 0, "B");
    scene.link(LinkType::Parent, "B", 0, "A");
    package::PackageContents contents{host::testing::ScriptBuilder().build(), {}, {}, {}};
    // The package takes the scene as a compressed section, while file() returns the bare bytes of
    // the writer, so they are compressed first.
    contents.sceneFile = package::compressSection(scene.file());
    PlayerProcess player(contents, {});
    EXPECT_EQ(player.wait(), 1);
    EXPECT_NE(player.errorText().find("cycle of parents"), std::string::npos) << player.errorText();
}

}  // namespace
}  // namespace kx::render
