// Billboards: their bounds, shader slots and corner coordinates, and, in a window, a textured
// rectangle that faces the camera from every direction and keeps its place on the screen when the
// camera rolls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/billboard.h"
#include "render/gl/gl_capabilities.h"
#include "render/texture_settings.h"
#include "scene/applied_state.h"
#include "scene/gl_scene_fixture.h"
#include "scene/renderer_state.h"
#include "scene/shader.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

std::vector<std::string> displayed;

class LoggingShader : public scene::TShader {
  public:
    explicit LoggingShader(std::string name) { SetName(name); }
    void Display() override { displayed.push_back(GetName()); }
};

TEST(BillBoard, DimensionsGiveTheSphereAroundTheRectangle) {
    TBillBoard board;
    EXPECT_FLOAT_EQ(board.BRad, std::sqrt(2.0f) / 2);
    board.SetDimensions(3, 4);
    EXPECT_FLOAT_EQ(board.GetWidth(), 3);
    EXPECT_FLOAT_EQ(board.GetHeight(), 4);
    EXPECT_FLOAT_EQ(board.BRad, 2.5f);
    for (float v : {board.Min.x, board.Min.y, board.Min.z})
        EXPECT_FLOAT_EQ(v, -2.5f);
    for (float v : {board.Max.x, board.Max.y, board.Max.z})
        EXPECT_FLOAT_EQ(v, 2.5f);
    EXPECT_FLOAT_EQ(board.Cent.x + board.Cent.y + board.Cent.z, 0);
}

TEST(BillBoard, CornersAreTakenModuloFour) {
    TBillBoard board;
    TVec4f v;
    board.GetTexCoord(2, v);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 3);  // (1, 1, 0, 1)
    board.SetTexCoord(5, {0.5f, 0.25f, 0, 2});
    board.GetTexCoord(1, v);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.w, 2);
    board.GetTexCoord(253, v);
    EXPECT_EQ(v.y, 0.25f);
}

TEST(BillBoard, ShaderSlotsAreBoundedAndShadersRunInOrder) {
    TBillBoard board;
    LoggingShader a("A"), b("B"), c("C");
    auto freed = std::make_unique<LoggingShader>("F");
    board.NextShader(&a);
    board.NextShader(freed.get());
    board.NextShader(&b);
    board.SetShader(3, &c);  // beyond the slots in use: stored, not drawn
    board.SetShader(-1, &c);
    board.SetShader(TBillBoard::kMaxShaders, &c);
    freed.reset();
    EXPECT_EQ(board.GetShaderNum(), 3);
    EXPECT_EQ(board.GetShader(0), &a);
    EXPECT_EQ(board.GetShader(1), nullptr);
    EXPECT_EQ(board.GetShader(3), &c);
    EXPECT_EQ(board.GetShader(-1), nullptr);
    EXPECT_EQ(board.GetShader(TBillBoard::kMaxShaders), nullptr);
    displayed.clear();
    board.DrawObj();
    EXPECT_EQ(displayed, (std::vector<std::string>{"A", "B"}));

    for (int i = board.GetShaderNum(); i < TBillBoard::kMaxShaders + 5; ++i)
        board.NextShader(&c);
    EXPECT_EQ(board.GetShaderNum(), TBillBoard::kMaxShaders);
    EXPECT_EQ(board.GetShader(TBillBoard::kMaxShaders - 1), &c);
}

// ---- in a window ---------------------------------------------------------------------------------

// Binds a 2 x 2 texture: red at the lower left, green lower right, blue upper right, white upper
// left, so each corner of the rectangle shows where its texture coordinates went. Texture
// settings switch the target on.
class QuadrantTexture : public scene::TShader {
  public:
    QuadrantTexture() {
        const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255};
        gl::glGenTextures(1, &name_);
        gl::glBindTexture(GL_TEXTURE_2D, name_);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    ~QuadrantTexture() override { gl::glDeleteTextures(1, &name_); }
    void Display() override { gl::glBindTexture(GL_TEXTURE_2D, name_); }

  private:
    GLuint name_ = 0;
};

class BillBoardGLTest : public scene::testing::GLSceneTest {
  protected:
    // The shaders need the context.
    void SetUp() override {
        GLSceneTest::SetUp();
        settings = std::make_unique<render::TTextureSettings>();
        settings->setTarget(render::TTextureSettings::Target::Texture2D, 1);
        texture = std::make_unique<QuadrantTexture>();
    }
    void TearDown() override {
        texture.reset();
        settings.reset();
        GLSceneTest::TearDown();
    }

    // A 4 x 4 board turned about all three axes of its own, with the quadrant texture.
    void setUp(TBillBoard& board) {
        board.SetDimensions(4, 4);
        board.SetCoordAngle(30, 50, 10);
        board.NextShader(settings.get());
        board.NextShader(texture.get());
    }

    // The board's quadrants where a 4 x 4 board 10 units away shows them (about 31 pixels each
    // way from the centre), and the background around it.
    static void expectQuadrants(const kx::testing::Image& image) {
        const kx::testing::Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
        const int lo = kSize / 2 - 16, hi = kSize / 2 + 16, outLo = kSize / 2 - 40, outHi = kSize / 2 + 40;
        EXPECT_TRUE(pixelNear(image, lo, hi, red));  // image rows count from the top
        EXPECT_TRUE(pixelNear(image, hi, hi, green));
        EXPECT_TRUE(pixelNear(image, hi, lo, blue));
        EXPECT_TRUE(pixelNear(image, lo, lo, white));
        for (const auto& [x, y] : {std::pair{outLo, outLo}, {outHi, outLo}, {outLo, outHi}, {outHi, outHi}})
            EXPECT_TRUE(pixelNear(image, x, y, {0, 0, 0}));
    }

    // Looks from `eye` at `centre` and runs the Display traversal on the board there.
    void drawSeenFrom(TBillBoard& board, const TVec3f& eye, const TVec3f& centre, const TVec3f& up) {
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        gl::gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
        gl::glGetFloatv(GL_MODELVIEW_MATRIX, scene::rendererState().viewMatrix.m);
        scene::FrustumCalculate();
        board.SetPosv(centre);
        scene::UpdateGlobalMatrix(board);
        clear();
        gl::glColor4f(1, 1, 1, 1);
        board.Display();
    }

    std::unique_ptr<render::TTextureSettings> settings;
    std::unique_ptr<QuadrantTexture> texture;
};

TEST_F(BillBoardGLTest, FacesTheCameraFromEveryDirection) {
    struct Case {
        const char* name;
        TVec3f eye, centre, up;
    };
    // Eyes 10 units from the board, which is turned about all three axes of its own.
    const Case cases[] = {
        {"front", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {"right side", {10, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"from above", {0, 10, 0}, {0, 0, 0}, {0, 0, -1}},
        {"behind, off centre", {3, -2, -10}, {3, -2, 0}, {0, 1, 0}},
        {"oblique", {5.7735f, 5.7735f, -5.7735f}, {0, 0, 0}, {0, 1, 0}},
        {"rolled 45 degrees", {0, 0, 10}, {0, 0, 0}, {1, 1, 0}},
        {"rolled 90 degrees, from the left", {-10, 0, 0}, {0, 0, 0}, {0, 0, 1}},
    };
    TBillBoard board;
    setUp(board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawSeenFrom(board, c.eye, c.centre, c.up);
        const kx::testing::Image image = window->readBack();
        expectQuadrants(image);
        kx::testing::saveIfFailed(image, c.name);
    }
}

TEST_F(BillBoardGLTest, SecondBoardWithTheSameShadersIsTexturedToo) {
    // Switching the units off undoes what the settings in effect did: the second board must apply
    // them again rather than find them still applied.
    TBillBoard first, second;
    setUp(first);
    setUp(second);
    scene::invalidateShaderUpdate();
    drawSeenFrom(first, {0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    drawSeenFrom(second, {0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const kx::testing::Image image = window->readBack();
    expectQuadrants(image);
    kx::testing::saveIfFailed(image, "second");
}

TEST_F(BillBoardGLTest, OtherTextureUnitsAreSwitchedOffOnlyWhenAsked) {
    if (!gl::glCapabilities().gl13) GTEST_SKIP() << "needs OpenGL 1.3";
    TBillBoard board;
    for (bool disable : {false, true}) {
        SCOPED_TRACE(disable);
        gl::glActiveTexture(GL_TEXTURE1);
        gl::glEnable(GL_TEXTURE_2D);
        gl::glActiveTexture(GL_TEXTURE0);
        board.DisableOtherTexUnits(disable);
        board.DrawObj();
        GLint active = 0;
        gl::glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GL_TEXTURE0);
        gl::glActiveTexture(GL_TEXTURE1);
        EXPECT_EQ(gl::glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, !disable);
        gl::glActiveTexture(GL_TEXTURE0);
    }
}

}  // namespace
}  // namespace kx::mesh
