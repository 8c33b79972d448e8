// The main window and its OpenGL context under the test display.
#include "host/form_gl.h"
#include "host/application.h"
#include "render/gl/gl_capabilities.h"
#include "host/gl_entry_points.h"
#include "support/display.h"
#include "support/image.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kx::host {
namespace {

using kx::testing::Image;
using kx::testing::pixelNear;
using kx::testing::readFramebuffer;
using kx::testing::saveIfFailed;

class FormGLTest : public kx::testing::DisplayTest {
  protected:
    void SetUp() override {
        // The display has to be there before SDL's video subsystem opens it.
        DisplayTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Balances the SDL_InitSubSystem in SetUp. The forms are locals of the test bodies, so they
    // are destroyed before this runs.
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // Records the InitGL steps in the order they run.
    void recordHooks(TformGL& form) {
        // Assigning replaces the hooks set before, so a test that calls this after create()
        // records only what happens later. The lambdas hold the fixture, which outlives the form.
        GLContextHooks& hooks = form.hooks();
        hooks.contextCreated = [this] { steps.push_back("created"); };
        hooks.startRenderer = [this](int w, int h) {
            steps.push_back("start " + std::to_string(w) + "x" + std::to_string(h));
        };
        hooks.rebuildObjects = [this] { steps.push_back("rebuild"); };
        hooks.recompileAssets = [this] { steps.push_back("recompile"); };
        hooks.redrawDynamicTextures = [this] { steps.push_back("dynamic"); };
        hooks.drawScene = [this] { steps.push_back("draw"); };
        hooks.resizeViewport = [this](int w, int h) {
            steps.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
        };
    }

    std::vector<std::string> steps;
};

TEST_F(FormGLTest, CreatesTheDefaultWindowAndRunsInitGLInOrder) {
    TformGL form;
    recordHooks(form);
    form.create();
    // The run order is the form's own, not the order of assignment in recordHooks: assets are
    // recompiled before objects are rebuilt. Drawing comes last, once the renderer and all
    // textures are in place.
    EXPECT_EQ(steps, (std::vector<std::string>{"created", "start 512x384", "recompile", "rebuild", "dynamic", "draw"}));
    EXPECT_EQ(form.width(), 512);
    EXPECT_EQ(form.height(), 384);
    Rect client = form.clientRect();
    EXPECT_EQ((std::vector<int>{client.left, client.top, client.right, client.bottom}),
              (std::vector<int>{0, 0, 512, 384}));
    EXPECT_EQ(form.borderStyle(), BorderStyle::SizeToolWin);
    EXPECT_EQ(form.borderIcons(), border_icons::kMinimize | border_icons::kMaximize);
    EXPECT_FALSE(form.visible());
    // The fallbacks give Mesa's depth 24 with stencil 8, double buffered.
    EXPECT_GE(form.pixelFormat().depthBits, 24);
    EXPECT_EQ(form.pixelFormat().stencilBits, 8);
    EXPECT_TRUE(form.pixelFormat().doubleBuffer);
    EXPECT_TRUE(render::gl::glCapabilities().gl15);
    EXPECT_TRUE(render::gl::glCapabilities().arbVertexProgram);
    EXPECT_TRUE(render::gl::isResolved("glGenBuffers"));
    EXPECT_EQ(lookUpGLProc(""), nullptr);
    form.setCaption("game");
    EXPECT_EQ(form.caption(), "game");
}

TEST_F(FormGLTest, BorderStyleChangeRecreatesTheContextAndDrawingContinues) {
    TformGL form;
    form.create();
    form.show();
    Application application(form);
    application.processMessages();
    // An object of the old context shows whether the new one really is new.
    GLuint texture = 0;
    // glGenTextures only reserves a name; glIsTexture turns true once the name has been bound.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(glIsTexture(texture));
    // Recording starts after the first context is up, so steps holds only the second run of the
    // InitGL hooks.
    recordHooks(form);
    form.setBorderStyle(BorderStyle::Single, [&] { application.processMessages(); });
    EXPECT_EQ(form.recreationCount(), 1);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    // The name was bound in the old context only, so a fresh context that shares nothing with it
    // does not know it.
    EXPECT_FALSE(glIsTexture(texture));
    // The six steps of one run must be there before steps[5] is read; messages pumped during the
    // change may add more.
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(steps[0], "created");
    EXPECT_EQ(steps[5], "draw");
    form.setBorderStyle(BorderStyle::Single, [&] { application.processMessages(); });
    EXPECT_EQ(form.recreationCount(), 1);  // no change, no new context

    // Clearing to blue and reading the centre of the 512 x 384 client area back shows that the new
    // context is current and takes drawing.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Image image = readFramebuffer(form.clientWidth(), form.clientHeight());
    saveIfFailed(image, "after_recreation");
    EXPECT_TRUE(pixelNear(image, 256, 192, {0, 0, 255}));
}

TEST_F(FormGLTest, SizeChangesReachTheViewportAndTheScript) {
    TformGL form;
    form.create();
    form.show();
    Application application(form);
    application.processMessages();
    // Hooked up after the window is shown and its messages are handled, so the steps of creation
    // are not recorded.
    recordHooks(form);
    int resizes = 0;
    form.events().onResize = [&] { ++resizes; };
    form.setClientWidth(300);
    form.setClientHeight(200);
    // Size changes arrive as messages, so this polls up to 20 times with 5 ms pauses, about 100
    // ms, and stops early once both setters have been reported.
    for (int i = 0; i < 20 && resizes < 2; ++i) {
        application.processMessages();
        SDL_Delay(5);
    }
    EXPECT_EQ(form.clientWidth(), 300);
    EXPECT_EQ(form.clientHeight(), 200);
    // One call is enough, as the two setters may reach the script as a single change.
    EXPECT_GE(resizes, 1);
    // Searches for the final size because a step for the width alone, still with the old height,
    // may come before it.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "resize 300x200"), steps.end());
}

TEST_F(FormGLTest, CanResizeMayRefuseOrChangeTheSize) {
    TformGL form;
    form.create();
    form.events().onCanResize = [](std::int32_t& w, std::int32_t& h, bool& resize) {
        if (w == 100) resize = false;
        h = 222;
    };
    // The handler also sets the height to 222 here, yet 512 x 384 stays: a refusal discards the
    // changed size too.
    form.setBounds(0, 0, 100, 300);
    EXPECT_EQ(form.width(), 512);
    EXPECT_EQ(form.height(), 384);
    // The width is not 100, so the resize goes ahead, with the handler's 222 in place of the
    // requested 300.
    form.setBounds(10, 20, 400, 300);
    EXPECT_EQ(form.width(), 400);
    EXPECT_EQ(form.height(), 222);
}

// Sizes past the screen, past 16 bits or past the int range stop at the screen; positions stay
// inside what the window system can place, and the process goes on.
TEST_F(FormGLTest, SizesAndPositionsAreClampedToWhatTheDisplayAllows) {
    TformGL form;
    form.create();
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(form.window()), &screen), 0) << SDL_GetError();
    const struct {
        std::int32_t width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {70000, 300, screen.w, 300},
        {300, 2147483647, 300, screen.h},
        {-5, 200, 300, 200},  // not a size: the width stays
    };
    // The cases share one form and depend on their order: the third expects width 300 because the
    // second left it there.
    for (const auto& c : cases) {
        form.setClientWidth(c.width);
        form.setClientHeight(c.height);
        EXPECT_EQ(form.clientWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(form.clientHeight(), c.expectedHeight) << c.height;
    }
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an
    // int literal.
    form.setBounds(2147483647, -2147483647 - 1, 2147483647, 2147483647);
    EXPECT_EQ(form.clientWidth(), screen.w);
    // X11 carries window positions as signed 16-bit numbers, which gives the limits -32768 and
    // 32767.
    EXPECT_LE(form.left(), 32767);
    EXPECT_GE(form.top(), -32768);
    // An ordinary request afterwards must be met exactly, so clamping leaves nothing behind.
    form.setBounds(10, 20, 200, 100);
    EXPECT_EQ(form.clientWidth(), 200);
    EXPECT_EQ(form.clientHeight(), 100);
}

TEST_F(FormGLTest, CloseAsksTheScriptAndEndsUnlessRefused) {
    TformGL form;
    form.create();
    int closed = 0;
    form.onClosed() = [&] { ++closed; };
    struct Case {
        bool canClose;
        CloseAction action;
        int closes;
    };
    // A refused query and the action None both keep the form open; Hide and Minimise both end it,
    // with onClosed called once.
    for (Case c : {Case{false, CloseAction::Hide, 0}, Case{true, CloseAction::None, 0},
                   Case{true, CloseAction::Hide, 1}, Case{true, CloseAction::Minimise, 1}}) {
        closed = 0;
        CloseAction offered = CloseAction::None;
        bool asked = false;
        // Both handlers capture locals of this loop turn by reference, so they are set anew in
        // each turn before close() runs.
        form.events().onCloseQuery = [&](bool& canClose) {
            asked = true;
            EXPECT_TRUE(canClose);
            canClose = c.canClose;
        };
        form.events().onClose = [&](CloseAction& action) {
            // Copied before the handler overwrites it, so offered holds the form's default and not
            // the case's choice.
            offered = action;
            action = c.action;
        };
        form.close();
        EXPECT_TRUE(asked);
        EXPECT_EQ(closed, c.closes);
        if (c.canClose) {
            EXPECT_EQ(offered, CloseAction::Hide);
        }
    }
}

TEST_F(FormGLTest, ClientAndScreenCoordinatesConvertBothWays) {
    TformGL form;
    form.create();
    form.setBounds(40, 30, 300, 200);
    Point screen = form.clientToScreen({5, 7});
    // Compares with the position the form reports, not with the 40 and 30 asked for, so it does
    // not rely on where the window was placed.
    EXPECT_EQ(screen.x, form.left() + 5);
    EXPECT_EQ(screen.y, form.top() + 7);
    Point back = form.screenToClient(screen);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 7);
}

}  // namespace
}  // namespace kx::host
