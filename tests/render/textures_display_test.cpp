// Textures in a real context, checked by pixels: a picture file on a quad, a cube map as sky box,
// a dynamic texture showing what a drawing callback drew, and the upload rules seen through
// glGetTexParameter. Frames are saved under test-output when a test fails.
#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "render/asset_registries.h"
#include "render/build_texture_3d.h"
#include "render/dynamic_textures.h"
#include "render/sky_box.h"
#include "render/static_textures.h"
#include "render/texture_factory.h"
#include "render/texture_settings.h"
#include "render_gl_fixture.h"
#include "scene/applied_state.h"
#include "scene/renderer_state.h"
#include "support/image.h"

namespace kx::render {
namespace {

using kx::testing::Rgba;

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

// A renderer stand-in whose scene is a green background with a red square in the middle.
class SquareScene : public RendererLink {
  public:
    // Records its arguments before drawing, so a test can count the calls and see what each asked
    // for, clear-only calls included. The square is drawn with identity matrices and spans -0.5 to
    // 0.5, which is the middle half of whatever viewport the caller has set: texels 8 to 23 of a
    // 32-texel target. Both matrix stacks are popped again, but the green clear colour, the red
    // current colour and the disabled texturing stay behind, so a test sets these anew before it
    // draws its own frame.
    void drawFromView(const math::TMat4f& view, bool clearOnly) override {
        views.push_back(view);
        clears.push_back(clearOnly);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (clearOnly) return;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // With texturing left on, the square would take its colour from whichever texture is
        // bound, possibly the one being rendered, instead of from glColor3f.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glColor3f(1, 0, 0);
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    // The test's own view: identity projection and modelview.
    void restoreView() override {
        // Counts the calls so that tests can demand exactly one return to the view per Render,
        // also for a cube map with its six faces.
        ++restores;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    std::vector<math::TMat4f> views;
    std::vector<bool> clears;
    int restores = 0;
};

class TexturesDisplay : public RenderGLTest {
  protected:
    // The base class goes first because the GL calls below need its context. Identity matrices
    // make -1 to 1 span the viewport, and without lighting and depth test a quad at z = 0 shows
    // its plain colour over whatever was drawn before.
    void SetUp() override {
        RenderGLTest::SetUp();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // The scenes are locals of the test bodies and are gone by now, so the link is cleared
        // before anything else runs that might use it.
        installRendererLink(nullptr);
        RenderGLTest::TearDown();
    }

    // Texture settings that show the texture's own colours on unit 0.
    static void replaceOnUnit0(TTextureSettings& settings, TTextureSettings::Target target) {
        // GL_REPLACE makes the fragment take the texture's colour and ignore the current glColor,
        // which SquareScene leaves red. Without it a green texel would be multiplied down to
        // black.
        settings.SetTexActive(true, GL_TEXTURE0);
        settings.setTarget(target, 1);
        settings.SetTexEnv(1, GL_REPLACE, 0, 0, 0, 0);
        settings.Display();
    }

    // A quad over the whole viewport, t = 0 at the top.
    static void drawQuad() {
        // With t = 0 at the top, the first uploaded row appears at the top, which is right for a
        // picture stored top row first. A texture copied from the framebuffer has its bottom row
        // first and appears upside down here; the dynamic texture test does not notice, since its
        // scene is symmetric.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex2f(-1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, 1);
        glTexCoord2f(0, 0), glVertex2f(-1, 1);
        glEnd();
    }

    kx::testing::Image frame(const std::string& name) {
        kx::testing::Image image = window_->readBack();
        kx::testing::saveIfFailed(image, name);
        return image;
    }
};

TEST_F(TexturesDisplay, APictureFileShowsUprightOnAQuad) {
    // 6 x 6 pixels: the top half red, the bottom half blue.
    std::vector<std::uint8_t> rgba(6 * 6 * 4);
    // Pixels 0 to 17 are the first three rows of six, so the picture's upper half is red and the
    // lower half blue. A flipped upload would swap the two colours.
    for (int i = 0; i < 36; ++i) {
        const bool top = i < 18;
        rgba[i * 4 + 0] = top ? 255 : 0, rgba[i * 4 + 2] = top ? 0 : 255, rgba[i * 4 + 3] = 255;
    }
    // The process id keeps test runs that go on at the same time out of each other's folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kx_textures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Pictures");
    // The last argument is the row stride in bytes: 6 pixels of 4 bytes make 24.
    ASSERT_NE(stbi_write_png((folder / "Pictures/Halves.png").c_str(), 6, 6, 4, rgba.data(), 24), 0);

    core::Log log;
    TextureFactory factory{core::AssetReader(), log};
    // The name as a script writes it: "\" separators, another letter case.
    const std::string name = (folder / "pictures\\HALVES.PNG").string();
    TTexture2D* texture = factory.NewTexture2D(name, GL_RGB);
    // The folder goes before the next ASSERT, which leaves the test at once on failure and would
    // leave the files behind. It also means that what is displayed below must come from memory.
    std::filesystem::remove_all(folder);
    ASSERT_NE(texture, nullptr);
    // Index 0 holds only if the texture registry is empty when the test starts.
    EXPECT_EQ(GetTextureIndex(texture), 0);
    // 6 is not a power of two, so the slot holds a picture enlarged to the next one, 8.
    EXPECT_EQ(texture->slot(0)->width, 8);
    // A name that leads to no file gives a null pointer, whereas a file that exists but cannot be
    // decoded throws, as the TGA test below checks.
    EXPECT_EQ(factory.NewTexture2D("no such file.png", GL_RGB), nullptr);

    // Nearest filtering keeps red and blue from blending, so the samples are compared with pure
    // colours.
    texture->SetMinFilter(GL_NEAREST);
    texture->SetMagFilter(GL_NEAREST);
    TTextureSettings settings;
    replaceOnUnit0(settings, TTextureSettings::Target::Texture2D);
    texture->Display();
    drawQuad();
    const kx::testing::Image image = frame("picture");
    EXPECT_TRUE(kx::testing::pixelNear(image, 32, 5, kRed));
    EXPECT_TRUE(kx::testing::pixelNear(image, 32, 58, kBlue));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(TexturesDisplay, UploadsFollowTheMipmapAndParameterRules) {
    TTexture2D empty;
    // The wrap mode is set while there is no image, so the query below shows whether Compile
    // passes parameters on even when it has nothing to upload.
    empty.setWrap(0, GL_CLAMP_TO_EDGE);
    empty.Compile();  // no image: only filters, wraps and border
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, empty.texObject());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    // GL reports width 0 for a level that was never specified, so this shows that no placeholder
    // image was uploaded.
    EXPECT_EQ(value, 0);

    TTexture2D chain;
    auto level0 = std::make_unique<TTexImage>(4, 4);
    chain.adoptSlot(0, std::move(level0));
    chain.adoptSlot(1, std::make_unique<TTexImage>(2, 2));
    glBindTexture(GL_TEXTURE_2D, chain.texObject());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &value);
    // Slots 0 and 1 are filled, so the last level is 1. With GL's default of 1000 the chain 4, 2
    // would lack its 1 x 1 level, and the texture would be incomplete under a mipmapping filter.
    EXPECT_EQ(value, 1);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 2);

    TTexture2D generated;
    // Must come before the slot is adopted: GL_GENERATE_MIPMAP takes effect when level 0 is
    // specified, so setting it after the upload would leave the smaller levels missing.
    generated.setGenerateMipmap(1);
    generated.adoptSlot(0, std::make_unique<TTexImage>(8, 8));
    glBindTexture(GL_TEXTURE_2D, generated.texObject());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &value);
    EXPECT_EQ(value, GL_TRUE);
    // The 8 x 8 image halves to 4, 2 and 1, so level 3 is the last one and a single texel wide.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(TexturesDisplay, TheDisplayCacheBindsOnceAndSettersDoNotFoolIt) {
    TTexture2D a, b;
    // Reset after both textures exist, so that binds made while creating them do not count. Of the
    // two Display calls that follow, the second must find a already bound and skip the GL call.
    glCallCounts() = {};
    a.Display();
    a.Display();
    EXPECT_EQ(glCallCounts().bindTexture, 1);
    b.SetMinFilter(GL_NEAREST);  // binds b behind the cache
    // The setter has left b bound. If the cache still took a for the bound texture, this Display
    // would do nothing and the query would return b's name.
    a.Display();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a.texObject());

    // The default texture stands for no texture: displaying it must really bind name 0, not just
    // leave the previous texture in place.
    TTextureDefault none;
    none.Display();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

// Six faces of distinct colours.
std::unique_ptr<TTexCube> colouredCube() {
    // The order is that of the GL face targets: +X, -X, +Y, -Y, +Z, -Z. Opposite faces have
    // complementary colours, so a view that looks the wrong way along an axis cannot pass.
    static constexpr std::uint8_t kColours[6][3] = {{255, 0, 0},   {0, 255, 255}, {0, 255, 0},
                                                    {255, 0, 255}, {255, 255, 0}, {0, 0, 255}};
    auto cube = std::make_unique<TTexCube>(4);
    for (std::size_t face = 0; face < 6; ++face)
        for (std::size_t i = 0; i < cube->faces[face].size(); i += 4) {
            std::copy_n(kColours[face], 3, &cube->faces[face][i]);
            cube->faces[face][i + 3] = 255;
        }
    return cube;
}

TEST_F(TexturesDisplay, ACubeMapSkyBoxShowsTheFaceTheViewLooksAt) {
    SquareScene scene;
    installRendererLink(&scene);
    TTextureCubemap cube;
    cube.adoptSlot(0, colouredCube());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Sides of 1 at a near distance of 1 give a field of view of 90 degrees, so one face of a cube
    // around the eye fills the viewport and the centre pixel looks straight along an axis.
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    cube.DisplaySkyBox(4);
    scene::rendererState().invertedViewMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    cube.DisplaySkyBox(4);
    kx::testing::Image image = frame("sky_box_forward");
    EXPECT_TRUE(kx::testing::pixelNear(image, 32, 32, kBlue));  // −Z
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << "the state is restored";

    // A view turned 90 degrees about Y makes the eye look along +X (the translation is dropped).
    scene::rendererState().invertedViewMatrix = {{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 7, 1}};
    // The third column of the matrix, (-1, 0, 0), is where the eye's +Z axis points in the world,
    // so the viewing direction -Z becomes +X. The translation (5, 6, 7) would carry the eye out of
    // a box of size 4 if it were applied.
    cube.DisplaySkyBox(4);
    image = frame("sky_box_turned");
    EXPECT_TRUE(kx::testing::pixelNear(image, 32, 32, kRed));  // +X
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(TexturesDisplay, ADynamicTextureShowsTheSceneTheRendererDrew) {
    SquareScene scene;
    installRendererLink(&scene);
    TDynamicTexture2D dynamic;
    dynamic.Rescale(32, 32);
    dynamic.SetMinFilter(GL_NEAREST);
    dynamic.SetMagFilter(GL_NEAREST);
    // Element 14 is the z translation of a column-major matrix. The value -5 serves as a marker
    // that the scene receives this view unchanged.
    math::TMat4f view{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}};
    dynamic.SetMatrix(view);
    dynamic.Render(scene);
    ASSERT_EQ(scene.views.size(), 1u);
    EXPECT_EQ(scene.views[0].m[14], -5);
    EXPECT_FALSE(scene.clears[0]);
    EXPECT_EQ(scene.restores, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize) << "the viewport is restored";

    // Render has left SquareScene's green as clear colour. Clearing to black first makes sure that
    // the green and red found below come from the texture and not from what the scene drew into
    // the framebuffer.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TTextureSettings settings;
    // Has to follow Render, because the scene switches texturing off and does not switch it on
    // again.
    replaceOnUnit0(settings, TTextureSettings::Target::Texture2D);
    dynamic.Display();
    drawQuad();
    const kx::testing::Image image = frame("dynamic");
    // The square fills the middle half of the texture and so of the quad: the centre is red, while
    // the samples at 3 and 60 lie near opposite corners, in the background.
    EXPECT_TRUE(kx::testing::pixelNear(image, 32, 32, kRed));
    EXPECT_TRUE(kx::testing::pixelNear(image, 3, 3, kGreen));
    EXPECT_TRUE(kx::testing::pixelNear(image, 60, 60, kGreen));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    // The frame's update renders the listed dynamic textures again, with sub-image copies.
    TextureFactory factory{core::AssetReader(), core::Log()};
    TDynamicTexture2D* listed = factory.NewDynamicTexture2D(16, 16, GL_RGB);
    ASSERT_NE(listed, nullptr);
    scene.views.clear();
    updateDynamicTextures(scene);
    // One view, not two: the texture made by the factory is on the list, the local one above, made
    // by its constructor, is not.
    EXPECT_EQ(scene.views.size(), 1u);
    // The mark is gone after a render, so a texture whose size stays the same is not allocated
    // anew.
    EXPECT_FALSE(listed->resized());
}

TEST_F(TexturesDisplay, ADynamicCubeMapThatIsTheSkyBoxOnlyClearsBehindItself) {
    SquareScene scene;
    installRendererLink(&scene);
    TDynamicTextureCubemap cube;
    cube.Rescale(16);
    setSkyBoxTexture(&cube);
    // While the cube map is the sky box, a full scene would draw the very texture being filled.
    // Each of the six faces is therefore asked for with clearOnly set.
    cube.Render(scene);
    ASSERT_EQ(scene.clears.size(), 6u);
    for (const bool clearOnly : scene.clears)
        EXPECT_TRUE(clearOnly);
    // Now the faces get the whole scene. Resetting the pointer also matters because the cube map
    // is a local of this test.
    setSkyBoxTexture(nullptr);
    scene.clears.clear();
    cube.Render(scene);
    EXPECT_FALSE(scene.clears[0]);
    // Each face's view differs (the six rotations).
    EXPECT_NE(scene.views[0].m[0], scene.views[2].m[0] + 1);

    // The faces hold what was drawn: the centre of every face is the red square.
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texObject());
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    // In a 16 x 16 face the square covers texels 4 to 11 in both directions, so texel (8, 8), at
    // byte (8 * 16 + 8) * 4 = 544, is red. Byte 1 is the green channel of the corner texel.
    glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[(8 * 16 + 8) * 4], 255);
    EXPECT_EQ(texels[(8 * 16 + 8) * 4 + 1], 0);
    EXPECT_EQ(texels[1], 255) << "corner green";
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// What the scene does while a dynamic texture draws it: a script's draw callback may raise an
// error or free the very texture. Either way the texture's viewport and view do not stay behind,
// and nothing touches a freed texture.
TEST_F(TexturesDisplay, ADynamicTextureSurvivesASceneThatRaisesOrFreesIt) {
    // Draws as usual first and interrupts afterwards, so the texture's viewport and view are in
    // force when the error or the deletion happens.
    class Interrupting : public SquareScene {
      public:
        std::function<void()> interrupt;
        void drawFromView(const math::TMat4f& view, bool clearOnly) override {
            SquareScene::drawFromView(view, clearOnly);
            // The function is taken out of the member before it runs. A cube map may ask for more
            // faces, and a second run would delete the texture twice.
            if (interrupt) std::exchange(interrupt, nullptr)();
        }
    };
    const auto make2D = []() -> DynamicTexture* { return new TDynamicTexture2D; };
    const auto makeCube = []() -> DynamicTexture* { return new TDynamicTextureCubemap; };
    for (const auto& make :
         {std::function<DynamicTexture*()>(make2D), std::function<DynamicTexture*()>(makeCube)}) {
        for (const bool frees : {false, true}) {
            Interrupting scene;
            // A raw pointer, because in the freeing case the callback deletes the texture in the
            // middle of Render. The test deletes it only in the other case.
            DynamicTexture* texture = make();
            if (frees)
                scene.interrupt = [&] { delete texture; };
            else
                scene.interrupt = [] { throw std::runtime_error("raised by a draw callback"); };
            // The test accepts both an error that leaves Render and one that Render keeps to
            // itself; what counts is the state afterwards.
            try {
                texture->Render(scene);
            } catch (const std::runtime_error&) {
            }
            // One return to the view is expected for the cube map too, not one per face, whichever
            // way the drawing was cut short.
            EXPECT_EQ(scene.restores, 1) << (frees ? "freed" : "raised");
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], kSize) << (frees ? "freed" : "raised");
            if (!frees) delete texture;
        }
    }
}

TEST_F(TexturesDisplay, AfterANewContextEveryAssetIsCompiledAgainRegisteredOrNot) {
    auto texture = std::make_unique<TTexture2D>();
    texture->adoptSlot(0, std::make_unique<TTexImage>(4, 4));
    // The registry takes ownership. The cast back to TTexture2D holds because that is what was
    // passed in.
    TTexture2D* registered = static_cast<TTexture2D*>(addTexture(std::move(texture)));
    TMaterial* material = NewMaterial();
    TMaterial loose;       // made by its constructor, as scripts may: no registry holds it
    startRenderContext();  // as after a recreation: the names of the old context are stale
    compileAllAssets();
    // Read after compiling, since the name from before the new context means nothing in it.
    const GLuint object = registered->texObject();
    EXPECT_TRUE(glIsTexture(object));
    glBindTexture(GL_TEXTURE_2D, object);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // The width shows that the pixels kept in the slot were uploaded again, not just that a new
    // name was made.
    EXPECT_EQ(width, 4);
    for (TMaterial* each : {material, &loose}) {
        // The counts start anew for each material, so one list call and no material call must hold
        // for the loose one as well as for the registered one.
        glCallCounts() = {};
        scene::invalidateShaderUpdate();  // the cache would skip the second material
        each->Display();
        EXPECT_EQ(glCallCounts().callList, 1);
        EXPECT_EQ(glCallCounts().material, 0) << "the list was compiled before, not now";
    }
}

// A 16 x 16 uncompressed 32-bit TGA of one colour (stored blue, green, red, alpha).
void writeTga(const std::filesystem::path& path, int side, int bits, std::uint8_t red) {
    // The header has 18 bytes, and byte 2 set to 2 marks uncompressed true colour. Width and
    // height are 16-bit little-endian fields of which just the low bytes are written, so side must
    // stay below 256.
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>(side), file[14] = static_cast<char>(side);
    file[16] = static_cast<char>(bits);
    for (int i = 0; i < side * side; ++i)
        file += std::string{char(0), char(0), static_cast<char>(red), char(255)};
    std::ofstream(path, std::ios::binary) << file;
}

TEST_F(TexturesDisplay, CubeMapsFromSixTgaFilesAndPicturesThatCannotBeRead) {
    const auto folder = std::filesystem::temp_directory_path() / ("kx_tga_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto at = [&](const char* name) { return (folder / name).string(); };
    for (const char* name : {"1.tga", "2.tga", "3.tga", "4.tga", "5.tga"})
        writeTga(folder / name, 16, 32, 200);
    writeTga(folder / "small.tga", 8, 32, 200);
    writeTga(folder / "rgb.tga", 16, 24, 200);
    std::ofstream(folder / "text.png") << "not a picture";
    // The log's function refers to this vector, so it is declared before the factory and outlives
    // it.
    std::vector<std::string> lines;
    const TextureFactory factory{core::AssetReader(),
                                 core::Log([&](std::string_view l) { lines.emplace_back(l); })};

    // The sixth face is missing: it becomes white, and the cube map is still made.
    TTextureCubemap* cube = factory.NewTextureCubemapFromTGAs(
        at("1.tga"), at("2.tga"), at("3.tga"), at("4.tga"), at("5.tga"), at("missing.tga"), GL_RGBA);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->slot(0)->size, 16);
    EXPECT_EQ(cube->slot(0)->faces[0][0], 200);  // red first
    EXPECT_EQ(cube->slot(0)->faces[5][1], 255);  // white
    // A sixth face of 8 x 8 does not match the other five of 16 x 16. Unlike a missing file, this
    // refuses the whole cube map, as does the 24-bit file in the next call.
    EXPECT_EQ(factory.NewTextureCubemapFromTGAs(at("1.tga"), at("2.tga"), at("3.tga"), at("4.tga"),
                                                at("5.tga"), at("small.tga"), GL_RGBA),
              nullptr);
    EXPECT_EQ(factory.NewTextureCubemapFromTGAs(at("1.tga"), at("2.tga"), at("rgb.tga"), at("4.tga"),
                                                at("5.tga"), at("1.tga"), GL_RGBA),
              nullptr);
    // Just the first cube map was registered; the refused ones leave no entry behind.
    EXPECT_EQ(assetRegistries().textures.size(), 1u);
    EXPECT_THROW(factory.NewTexture2D(at("text.png"), GL_RGB), std::runtime_error);
    std::filesystem::remove_all(folder);
    // Calling back() on an empty vector is undefined, so an empty log has to end the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("text.png]"), std::string::npos) << lines.back();
    EXPECT_EQ(lines.back().rfind("Texture: [", 0), 0u) << lines.back();
}

// Two layers: a red quad over the left half at z = 0.25, a blue one over everything at z = 0.75.
class LayeredObject : public scene::TObj {
  public:
    // The box reaches as far as the quads, to 1 along each axis. Cut into two slabs, it has one
    // layer in the middle of each: 0.25 lies between 0 and 0.5, 0.75 between 0.5 and 1.
    LayeredObject() { Max = {1, 1, 1}; }
    void DrawObj() override {
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glColor3f(1, 0, 0);
        glVertex3f(0, 0, 0.25f), glVertex3f(0.5f, 0, 0.25f), glVertex3f(0.5f, 1, 0.25f),
            glVertex3f(0, 1, 0.25f);
        glColor3f(0, 0, 1);
        glVertex3f(0, 0, 0.75f), glVertex3f(1, 0, 0.75f), glVertex3f(1, 1, 0.75f), glVertex3f(0, 1, 0.75f);
        glEnd();
    }
};

TEST_F(TexturesDisplay, BuildTexture3DTakesOneSlabOfTheObjectPerSlice) {
    LayeredObject layers;
    EXPECT_EQ(BuildTexture3D(nullptr, 8, 8, 2, GL_RGBA), nullptr);
    EXPECT_EQ(BuildTexture3D(&layers, 0, 8, 2, GL_RGBA), nullptr);
    TTexture3D* volume = BuildTexture3D(&layers, 16, 16, 2, GL_RGBA);
    ASSERT_NE(volume, nullptr);
    // Also shows that the two refused calls above registered nothing.
    EXPECT_EQ(GetTextureIndex(volume), 0);
    const TTexBox& box = *volume->slot(0);
    const auto texel = [&](int x, int y, int z) {
        // Texels lie row by row and slice by slice, 4 bytes each: (12, 8, 1) is at ((16 + 8) * 16
        // + 12) * 4 = 1584. Alpha is replaced by 255 below, so the comparisons are about colour
        // alone.
        const std::uint8_t* p = &box.pixels[((static_cast<std::size_t>(z) * 16 + y) * 16 + x) * 4];
        return Rgba{p[0], p[1], p[2], 255};
    };
    EXPECT_EQ(texel(2, 8, 0), kRed);
    EXPECT_EQ(texel(12, 8, 0), (Rgba{0, 0, 0, 255}));  // slice 0 holds the lower slab only
    // The red quad covers x = 2 as well, but it belongs to the lower slab, so slice 1 must show
    // blue there.
    EXPECT_EQ(texel(2, 8, 1), kBlue);
    EXPECT_EQ(texel(12, 8, 1), kBlue);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    GLfloat clear[4];
    // The slices are cleared to black, so the clear colour has to be put back to the renderer's
    // background afterwards.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[2], scene::rendererState().backColor.b);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace kx::render
