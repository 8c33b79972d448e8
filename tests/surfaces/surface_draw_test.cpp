// Drawing the evaluated surface. Which patches are drawn, in which order shaders are applied and
// how bound objects are drawn is seen without a context (the GL calls then do nothing) through
// shaders that record when they are applied; what reaches OpenGL is seen in a window, by pixels
// and through feedback mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "math/construct.h"
#include "math/matrix.h"
#include "mesh/evaluator_2d.h"
#include "scene/display_list.h"
#include "scene/gl_scene_fixture.h"
#include "scene/renderer_state.h"
#include "support/image.h"
#include "surface_fixtures.h"

namespace kx::mesh {
namespace {

using kx::testing::Image;
using kx::testing::pixelNear;
using kx::testing::readFramebuffer;
using kx::testing::Rgba;
using testing::CountingObj;
using testing::makeGrid;
using testing::RecordingShader;

// Keeps the renderer's view state of one test from the next.
class RendererStateGuard {
  public:
    RendererStateGuard() : saved_(save()) {}
    ~RendererStateGuard() {
        scene::RendererState& r = scene::rendererState();
        r.frustum = saved_.frustum;
        r.viewMatrix = saved_.view;
        r.invertedViewMatrix = saved_.inverted;
        r.farDistance = saved_.far;
    }

  private:
    struct Saved {
        scene::FrustumPlanes frustum;
        math::TMat4f view, inverted;
        double far;
    };
    static Saved save() {
        const scene::RendererState& r = scene::rendererState();
        return {r.frustum, r.viewMatrix, r.invertedViewMatrix, r.farDistance};
    }
    Saved saved_;
};

// ---- without a context -------------------------------------------------------------------------

class SurfaceDrawLogic : public ::testing::Test {
  protected:
    SurfaceDrawLogic() {
        scene::rendererState().frustum = {};  // no view volume: every sphere of some size is in view
        scene::rendererState().invertedViewMatrix = math::MatrixIdentity();
    }
    // A shader on every patch, named "c,r", so the journal lists the patches drawn.
    void tagPatches(TEvaluator2D& surface) {
        for (std::int32_t r = 0; r < surface.patchesV(); ++r)
            for (std::int32_t c = 0; c < surface.patchesU(); ++c) {
                shaders.push_back(std::make_unique<RecordingShader>(journal, std::to_string(c) + "," + std::to_string(r)));
                surface.AddPatchShader(c, r, shaders.back().get());
            }
    }
    std::set<std::string> drawnPatches() const { return {journal.begin(), journal.end()}; }

    RendererStateGuard guard;
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<RecordingShader>> shaders;
};

TEST_F(SurfaceDrawLogic, AnUnmovedSurfaceDrawsOnlyThePatchesWithinTheFarDistanceOfTheCamera) {
    TEvaluator2D surface;
    makeGrid(surface, 20, 20);
    tagPatches(surface);
    scene::UpdateGlobalMatrix(surface);
    // The camera over patch (2, 7); a far distance of 1 reaches Round(1.414 + 0.5) = 2 patches.
    scene::rendererState().invertedViewMatrix = math::MatrixTranslation(2.5f, 10, 7.5f);
    scene::rendererState().farDistance = 1;
    surface.setPatchFlags(3, 8, false, false);
    surface.DrawObj();
    std::set<std::string> expected;
    for (int r = 5; r <= 9; ++r)
        for (int c = 0; c <= 4; ++c)
            if (c != 3 || r != 8) expected.insert(std::to_string(c) + "," + std::to_string(r));
    EXPECT_EQ(drawnPatches(), expected);
    EXPECT_EQ(journal.size(), expected.size());  // each once

    // Moved, the surface has no window: every visible patch is tested.
    journal.clear();
    surface.Position = {0, 1, 0};
    scene::UpdateGlobalMatrix(surface);
    surface.DrawObj();
    EXPECT_EQ(journal.size(), 399u);
}

TEST_F(SurfaceDrawLogic, PatchesOutsideTheViewVolumeAreNotDrawn) {
    TEvaluator2D surface;
    makeGrid(surface, 8, 1);
    tagPatches(surface);
    scene::UpdateGlobalMatrix(surface);
    // Only x < 3 is in view (one plane; the others let everything through).
    scene::rendererState().frustum[0] = {-1, 0, 0, 3};
    surface.DrawObj();
    // Patch 3 (x 3 .. 4, radius 0.707) reaches into the view by its sphere; patch 4 does not.
    EXPECT_EQ(drawnPatches(), (std::set<std::string>{"0,0", "1,0", "2,0", "3,0"}));
}

TEST_F(SurfaceDrawLogic, DefaultShadersComeFirstAndAgainAfterEveryPatchWithShadersOfItsOwn) {
    TEvaluator2D surface;
    makeGrid(surface, 3, 1);
    RecordingShader d1(journal, "D1"), d2(journal, "D2"), own(journal, "P");
    surface.AddDefaultShader(&d1);
    surface.AddDefaultShader(&d2);
    surface.AddPatchShader(1, 0, &own);
    scene::UpdateGlobalMatrix(surface);
    surface.DrawObj();
    EXPECT_EQ(journal, (std::vector<std::string>{"D1", "D2", "P", "D1", "D2"}));
}

TEST_F(SurfaceDrawLogic, BoundObjectsAreDrawnOnceWithTheirPatchesInTheSurfacesFrame) {
    TEvaluator2D surface;
    makeGrid(surface, 3, 1);
    surface.Position = {0, 5, 0};
    CountingObj across, hidden, middle;
    across.Position = {1, 0.5f, 0.5f};  // on patches 0 and 1
    hidden.Position = {2.5f, 0, 0.5f};
    middle.Position = {1.5f, 0, 0.5f};
    hidden.BRad = middle.BRad = 0.25f;
    surface.BindToPatches(&across);
    surface.BindToPatches(&hidden);
    surface.BindToPatches(&middle);
    surface.setPatchFlags(2, 0, false, false);
    scene::UpdateGlobalMatrix(surface);
    surface.DrawObj();
    EXPECT_EQ(across.draws, 1);
    EXPECT_EQ(hidden.draws, 0);
    EXPECT_EQ(middle.draws, 1);
    EXPECT_EQ(surface.lastDrawList(), (std::vector<scene::TObj*>{&across, &middle}));
    EXPECT_FLOAT_EQ(across.GlobalMatrix[13], 5.5f);
    surface.DrawObj();
    EXPECT_EQ(across.draws, 2);
}

TEST_F(SurfaceDrawLogic, DrawCallbacksMayFreeOtherBoundObjectsOrTheSurfaceItself) {
    auto* surface = new TEvaluator2D;
    makeGrid(*surface, 2, 1);
    auto* first = new CountingObj;
    auto* second = new CountingObj;
    first->Position = {0.5f, 0, 0.5f};
    second->Position = {1.5f, 0, 0.5f};
    first->BRad = second->BRad = 0.25f;
    surface->BindToPatches(first);
    surface->BindToPatches(second);
    scene::UpdateGlobalMatrix(*surface);
    first->SetBeforeDrawObjCallback([&second](scene::TObj*, bool&) { delete std::exchange(second, nullptr); });
    surface->DrawObj();
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(surface->boundObjects().size(), 1u);

    first->SetBeforeDrawObjCallback([&surface](scene::TObj*, bool&) { delete std::exchange(surface, nullptr); });
    ASSERT_NE(surface, nullptr);
    surface->DrawObj();
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(first->draws, 2);
    delete first;
}

TEST_F(SurfaceDrawLogic, SurfacesBoundToEachOtherDrawEachOtherOnce) {
    TEvaluator2D a, b;
    makeGrid(a, 1, 1);
    makeGrid(b, 1, 1);
    a.BindToPatches(&b);
    b.BindToPatches(&a);
    RecordingShader tagA(journal, "A"), tagB(journal, "B");
    a.AddDefaultShader(&tagA);
    b.AddDefaultShader(&tagB);
    scene::UpdateGlobalMatrix(a);
    a.DrawObj();
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));
}

// ---- in a window -------------------------------------------------------------------------------

class SurfaceGLTest : public scene::testing::GLSceneTest {
  protected:
    static constexpr Rgba kOrange{255, 128, 0};

    // Looks straight down from (0, 6, 0): world x to the right, world -z up the screen.
    void lookDown() {
        const math::TMat4f view = {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -6, 1}};
        scene::RendererState& r = scene::rendererState();
        r.viewMatrix = view;
        r.invertedViewMatrix = view;
        math::MatrixInvert(r.invertedViewMatrix);
        gl::glLoadMatrixf(view.m);
        scene::FrustumCalculate();
    }

    // A 4 x 4 surface over x and z from -2 to 2, orange, drawn from above.
    void makeGround(TEvaluator2D& ground) {
        ground.SetOptions({false, false, true, GL_FILL});
        ground.SetDimensions(4, 4, -2, -2, 4, 4);
        ground.SetResolution(4, 4);
    }

    Image draw(TEvaluator2D& surface) {
        clear();
        gl::glColor3f(1, 0.5f, 0);
        scene::UpdateGlobalMatrix(surface);
        surface.Display();
        return readFramebuffer(kSize, kSize);
    }

    RendererStateGuard guard;
};

TEST_F(SurfaceGLTest, ListsDrawWhatDirectEvaluationDrawsAndChangedPatchesAreCompiledAgain) {
    lookDown();
    TEvaluator2D ground;
    makeGround(ground);
    const Image direct = draw(ground);
    EXPECT_TRUE(pixelNear(direct, kSize / 2, kSize / 2, kOrange));
    EXPECT_TRUE(pixelNear(direct, 2, 2, {0, 0, 0}));  // the grid ends inside the view

    ground.UseDisplayLists(true);
    ASSERT_NE(ground.listBase(), 0u);
    const Image listed = draw(ground);
    EXPECT_EQ(listed.rgba, direct.rgba);
    for (const TSurfacePatch& p : ground.patches())
        ASSERT_FALSE(p.Dirty);

    // Moving a corner marks the patches around it; the centre point of a patch marks none.
    ground.SetPatchVert(1, 1, 1, 1, {-0.5f, 1, -0.5f});
    EXPECT_TRUE(std::none_of(ground.patches().begin(), ground.patches().end(), [](const TSurfacePatch& p) { return p.Dirty; }));
    ground.SetPatchVert(1, 1, 0, 0, {-1, 0, -1});
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(ground.patch(c, r)->Dirty, c <= 2 && r <= 2) << c << ", " << r;
    // The grid's far corner lifted towards the camera now covers the screen's top left corner.
    ground.setGridPoint(0, 0, {-2, 4, -2});
    const Image lifted = draw(ground);
    kx::testing::saveIfFailed(lifted, "lifted");
    EXPECT_TRUE(pixelNear(lifted, 2, 2, kOrange));
    EXPECT_TRUE(pixelNear(lifted, kSize - 3, kSize - 3, {0, 0, 0}));
    if (!::testing::Test::HasFailure()) kx::testing::writePng(kx::testing::testOutputPath("lifted"), lifted);
}

TEST_F(SurfaceGLTest, AfterANewContextTheSurfaceGetsFreshListsAndDrawsAgain) {
    TEvaluator2D ground;
    makeGround(ground);
    ground.UseDisplayLists(true);
    lookDown();
    draw(ground);
    openContext();
    scene::rebuildGLObjects();
    ASSERT_NE(ground.listBase(), 0u);
    EXPECT_TRUE(std::all_of(ground.patches().begin(), ground.patches().end(), [](const TSurfacePatch& p) { return p.Dirty; }));
    lookDown();
    EXPECT_TRUE(pixelNear(draw(ground), kSize / 2, kSize / 2, kOrange));
}

// Feedback mode hands back every vertex OpenGL made, in window coordinates, with its texture
// coordinates. The view maps world x and z straight to window x and y, 64 pixels per unit.
struct FeedbackVertex {
    float x, y, s, t;
};

class SurfaceFeedbackTest : public SurfaceGLTest {
  protected:
    std::vector<FeedbackVertex> feedback(TEvaluator2D& surface) {
        gl::glMatrixMode(GL_PROJECTION);
        gl::glLoadIdentity();
        gl::glOrtho(0, 2, 0, 2, -10, 10);
        gl::glMatrixMode(GL_MODELVIEW);
        const math::TMat4f view = {{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
        scene::RendererState& r = scene::rendererState();
        r.viewMatrix = r.invertedViewMatrix = view;
        math::MatrixInvert(r.invertedViewMatrix);
        gl::glLoadMatrixf(view.m);
        scene::FrustumCalculate();
        scene::UpdateGlobalMatrix(surface);
        std::vector<float> buffer(1 << 16);
        gl::glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        gl::glRenderMode(GL_FEEDBACK);
        surface.DrawObj();
        const GLint used = gl::glRenderMode(GL_RENDER);
        EXPECT_GT(used, 0);
        // Polygon tokens only: the token, the vertex count, then x, y, z, RGBA, STRQ per vertex.
        std::vector<FeedbackVertex> vertices;
        for (GLint k = 0; k < used;) {
            EXPECT_EQ(buffer[static_cast<std::size_t>(k)], static_cast<float>(GL_POLYGON_TOKEN));
            const auto count = static_cast<GLint>(buffer[static_cast<std::size_t>(k) + 1]);
            k += 2;
            for (GLint v = 0; v < count; ++v, k += 11) {
                const float* f = &buffer[static_cast<std::size_t>(k)];
                vertices.push_back({f[0], f[1], f[7], f[8]});
            }
        }
        return vertices;
    }
};

// Points strictly inside the four edges of patch (0, 0) (window 0 .. 64 both ways).
struct EdgePoints {
    std::set<int> lowZ, highZ, lowX, highX;
};

EdgePoints edgePointsOfFirstPatch(const std::vector<FeedbackVertex>& vertices) {
    EdgePoints edges;
    for (const FeedbackVertex& v : vertices) {
        const int x = static_cast<int>(std::lround(v.x)), y = static_cast<int>(std::lround(v.y));
        const bool insideX = x > 0 && x < 64, insideY = y > 0 && y < 64;
        if (insideX && y == 0) edges.lowZ.insert(x);
        if (insideX && y == 64) edges.highZ.insert(x);
        if (insideY && x == 0) edges.lowX.insert(y);
        if (insideY && x == 64) edges.highX.insert(y);
    }
    return edges;
}

// A flat patch next to a curved one subdivides exactly the edge they share, so no crack opens
// there; its edges along flat or missing neighbours are one straight segment each.
TEST_F(SurfaceFeedbackTest, AFlatPatchSubdividesOnlyTheEdgeItSharesWithACurvedNeighbour) {
    struct Case {
        std::int32_t u, v;
        bool normalsUp;
        bool curvedAbove;  // the curved neighbour lies at row 1; else at column 1
    };
    for (const Case c : {Case{1, 2, true, true}, Case{1, 2, false, true}, Case{2, 1, true, false},
                         Case{2, 1, false, false}}) {
        TEvaluator2D surface;
        surface.SetOptions({false, true, c.normalsUp, GL_FILL});
        surface.SetDimensions(c.u, c.v, 0, 0, static_cast<float>(c.u), static_cast<float>(c.v));
        surface.SetResolution(4, 4);
        surface.setPatchFlags(0, 0, true, true);
        surface.setPatchFlags(c.curvedAbove ? 0 : 1, c.curvedAbove ? 1 : 0, false, false);  // curved, not drawn
        surface.SetFlatPatchEdges(0, 0, 0, 0);
        const EdgePoints edges = edgePointsOfFirstPatch(feedback(surface));
        const std::set<int> subdivided{16, 32, 48}, straight;
        const std::string which = std::to_string(c.u) + "x" + std::to_string(c.v) + (c.normalsUp ? " up" : " down");
        EXPECT_EQ(edges.highZ, c.curvedAbove ? subdivided : straight) << which;
        EXPECT_EQ(edges.highX, c.curvedAbove ? straight : subdivided) << which;
        EXPECT_EQ(edges.lowZ, straight) << which;
        EXPECT_EQ(edges.lowX, straight) << which;
    }
}

TEST_F(SurfaceFeedbackTest, EveryPatchTakesItsOwnSetOfCornerTextureCoordinates) {
    TEvaluator2D surface;
    surface.SetOptions({false, true, true, GL_FILL});
    surface.SetDimensions(2, 1, 0, 0, 2, 1);
    surface.SetResolution(2, 2);
    surface.CreatePatchTexCoordSets(2);
    surface.SetPatchTexCoordSet(1, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f);
    surface.SetPatchTexCoord(1, 0, 1);
    std::size_t first = 0, second = 0;
    for (const FeedbackVertex& v : feedback(surface)) {
        const float x = v.x / 64, z = v.y / 64;
        if (x < 0.99f) {
            // The default set: s follows v, which runs from the high-z edge, and t follows u (x).
            ASSERT_NEAR(v.s, 1 - z, 1e-4) << x << ", " << z;
            ASSERT_NEAR(v.t, x, 1e-4) << x << ", " << z;
            ++first;
        } else if (x > 1.01f) {
            ASSERT_NEAR(v.s, 0.25f, 1e-4);
            ASSERT_NEAR(v.t, 0.75f, 1e-4);
            ++second;
        }
    }
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, 0u);
}

}  // namespace
}  // namespace kx::mesh
