// Frame time of a reference scene: 500 lit cubes casting stencil shadows (depth-pass volumes) from
// light 0, drawn by kxDrawScene from a compiled script, against plain C++ that issues the same
// drawing to OpenGL: per cube its matrices and its display list, then the shadow pass with the
// same silhouettes, state changes and shadow quad. Both finish every frame (glFinish), so the
// times include the software rasteriser. Needs a display (a private Xvfb is started when none is
// set).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../support/ratio_reporter.h"
#include "compiler/compiler.h"
#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "math/construct.h"
#include "math/matrix.h"
#include "math/register_math.h"
#include "math/vector.h"
#include "mesh/mesh.h"
#include "mesh/register_mesh.h"
#include "render/frame_passes.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/register_gl.h"
#include "render/lights.h"
#include "render/register_render.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "scene/display_list.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace {

using namespace kx;
using math::TVec3f;

// Draws one scene through two paths that share the window, the cube geometry, the grid layout and
// the light. ScriptScene shows CubeBody objects and lets a compiled script draw them, while
// PlainScene prepares planes and neighbours up front and has plainFrame and drawPlainVolume issue
// the calls. Both fetch window() first, because display lists and entry points need a current
// context. One benchmark iteration is kFrames frames on either side, and main prints the ratio of
// the two wall-clock times.
constexpr int kColumns = 25, kRows = 20, kFrames = 20;
constexpr int kWidth = 512, kHeight = 384;

// Corners 0 to 3 lie at z = -1 and 4 to 7 at z = 1 in the same order, so corner i + 4 is opposite
// corner i.
constexpr TVec3f kCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Every triangle winds counter-clockwise seen from outside, and each edge occurs in exactly two
// triangles, in opposite directions. The outward planes, cubeNeighbours and the winding of the
// shadow quads all rely on this.
constexpr int kTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

// The lit cube both sides draw from a display list: two triangles per face, with face normals.
void drawCube() {
    gl::glBegin(GL_TRIANGLES);
    for (const auto& t : kTriangles) {
        // One normal per triangle, sent before its vertices; GL keeps it current for all three,
        // which gives flat faces.
        const TVec3f n = math::TriNormal(kCorners[t[0]], kCorners[t[1]], kCorners[t[2]]);
        gl::glNormal3f(n.x, n.y, n.z);
        for (const int corner : t)
            gl::glVertex3f(kCorners[corner].x, kCorners[corner].y, kCorners[corner].z);
    }
    gl::glEnd();
}

class CubeBody : public scene::TDisplayList {
  public:
    void DrawList() override { drawCube(); }
};

// Lays the cubes out in rows of 25, 2.2 apart, at depth -45. Cube 0 goes to (-26.4, -22) and cube
// 499 to (26.4, 19.8).
TVec3f placeOf(int i) {
    return {static_cast<float>(i % kColumns - kColumns / 2) * 2.2f, static_cast<float>(i / kColumns - kRows / 2) * 2.2f,
            -45.0f};
}

struct Window {
    Window() {
        // The order matters: SDL's video subsystem needs a display, SDL_GL_GetProcAddress needs
        // the context made current, and the later steps need the resolved entry points.
        kx::testing::ensureDisplay();
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = std::make_unique<kx::testing::GLTestWindow>(kWidth, kHeight);
        window->makeCurrent();
        render::gl::resolveEntryPoints(
            [](const char* name) { return reinterpret_cast<render::gl::ProcAddress>(SDL_GL_GetProcAddress(name)); });
        render::gl::detectCurrentCapabilities();
        render::startRenderContext();
        render::startRenderer(kWidth, kHeight);
        // Set once for both benchmarks; plainFrame reads the position back from GL_LIGHT0.
        render::LightPosition(0, 10, 40, 0);
    }
    std::unique_ptr<kx::testing::GLTestWindow> window;
};

Window& window() {
    // Built on the first call and then shared, so the setup falls outside both timing loops.
    static Window instance;
    return instance;
}

// ---- ours: the scene graph drawn by kxDrawScene from a script --------------------------------

const script::Registry& registry() {
    static core::HandleTable handles;
    // Allocated once and never deleted, so the registry outlives every compile and every
    // HostBridge that refers to it.
    static script::Registry* reg = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        mesh::registerMesh(*r);
        scene::registerScene(*r, core::AssetReader(), core::Log());
        render::registerGL(*r, handles, core::Log());
        math::registerMath(*r);
        render::registerRender(*r);
        return r;
    }();
    return *reg;
}

// The literal 20 must stay equal to kFrames, because ScriptScene multiplies its iterations by
// kFrames to count frames.
const char* const kScript = R"(
var I: Integer;
begin
  for I := 1 to 20 do begin kxDrawScene; glFinish; end;
end.
)";

// Uses the same corners and triangles as drawCube, so the shadow silhouettes match the visible
// cube. Each call makes a separate mesh, which the caller owns.
std::unique_ptr<mesh::TMesh> cubeMesh() {
    auto cube = std::make_unique<mesh::TMesh>();
    cube->CreateVertices(8);
    for (int i = 0; i < 8; ++i)
        cube->SetVertv(i, kCorners[i]);
    cube->CreateTriangles(12);
    for (int t = 0; t < 12; ++t)
        cube->SetTri(t, kTriangles[t][0], kTriangles[t][1], kTriangles[t][2]);
    return cube;
}

void ScriptScene(benchmark::State& state) {
    window();
    // Owns the bodies; ShowObj gets plain pointers, so the vector has to live through every script
    // run below.
    std::vector<std::unique_ptr<CubeBody>> cubes;
    for (int i = 0; i < kColumns * kRows; ++i) {
        auto& cube = cubes.emplace_back(std::make_unique<CubeBody>());
        cube->Compile();
        // Just above the square root of 3 (about 1.732), the distance from the centre to a corner
        // before scaling.
        cube->BRad = 1.8f;
        cube->SetScale(0.6f, 0.6f, 0.6f);
        const TVec3f at = placeOf(i);
        cube->SetPos(at.x, at.y, at.z);
        cube->ShadowMode = 1;
        cube->SetMesh(cubeMesh());
        scene::ShowObj(cube.get());
    }
    // Compiled once, outside the timing loop; only loading and running the bytes are measured.
    const compiler::CompileResult compiled = compiler::compile(kScript, "frames.pas", registry());
    if (!compiled.bytes) return state.SkipWithError(compiled.messages.c_str());
    const std::string bytes(compiled.bytes->begin(), compiled.bytes->end());
    for (auto _ : state) {
        // A fresh interpreter and bridge for each iteration, so their setup is part of the time,
        // spread over 20 frames.
        script::TPSExec exec;
        script::HostBridge bridge(exec, registry());
        if (!exec.load(bytes) || !exec.run()) return state.SkipWithError(exec.lastErrorText().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);  // frames per second
}

// ---- the peer: the same GL calls from plain C++ -------------------------------------------------

struct PlainCube {
    math::TMat4f matrix;
    // Face planes in the cube's own space. They are not normalised, since only the sign of the
    // distance is used.
    std::array<math::TVec4f, 12> planes;
    // neighbours[t][k] is the triangle across the edge from corner k to corner k + 1 of triangle
    // t.
    std::array<std::array<int, 3>, 12> neighbours;
};

std::array<std::array<int, 3>, 12> cubeNeighbours() {
    std::array<std::array<int, 3>, 12> result{};
    for (int t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) {
            // The neighbour holds the same edge reversed. Triangle 0 is {0, 2, 1}: its edge 0 to 2
            // returns as 2 to 0 in triangle 1, so result[0][0] is 1.
            const int a = kTriangles[t][k], b = kTriangles[t][(k + 1) % 3];
            for (int u = 0; u < 12; ++u)
                for (int m = 0; m < 3; ++m)
                    if (kTriangles[u][m] == b && kTriangles[u][(m + 1) % 3] == a) result[t][k] = u;
        }
    return result;
}

// Expects the cube's matrix to be the current modelview and plainFrame to have set the stencil
// test and the write masks.
void drawPlainVolume(const PlainCube& cube, const TVec3f& eyeLight, float length) {
    math::TMat4f modelView;
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, modelView.m);
    // The inverse takes the light from eye space into the cube's space, where the corners and
    // planes are given, so nothing else needs transforming.
    math::MatrixInvert(modelView);
    const TVec3f light = math::VectorTransformation(eyeLight, modelView);
    std::array<bool, 12> facing{};
    for (int t = 0; t < 12; ++t) {
        const math::TVec4f& p = cube.planes[static_cast<std::size_t>(t)];
        // Positive means the light is on the outer side. Triangle 2 has the plane (0, 0, 4, -4),
        // so a light at z = 3 gives 8 and the triangle is lit.
        facing[static_cast<std::size_t>(t)] = p.x * light.x + p.y * light.y + p.z * light.z + p.w > 0;
    }
    // Moves a corner away from the light by length, measured in cube units: with the 0.6 scale, 50
    // becomes 30 in eye space.
    auto extrude = [&](const TVec3f& v) {
        const TVec3f away = math::VectorSub(v, light);
        return math::VectorAdd(v, math::VectorScale(away, length / math::VectorLength(away)));
    };
    auto sides = [&] {
        gl::glBegin(GL_QUADS);
        for (int t = 0; t < 12; ++t) {
            if (!facing[static_cast<std::size_t>(t)]) continue;
            for (int k = 0; k < 3; ++k) {
                // Only edges between a lit and an unlit triangle form the silhouette. Working from
                // the lit side emits each such edge once.
                if (facing[static_cast<std::size_t>(cube.neighbours[static_cast<std::size_t>(t)][k])]) continue;
                const TVec3f& a = kCorners[kTriangles[t][k]];
                const TVec3f& b = kCorners[kTriangles[t][(k + 1) % 3]];
                const TVec3f ea = extrude(a), eb = extrude(b);
                // The quad runs along the edge from b back to a, against the lit triangle's
                // direction, so its front face points out of the volume.
                gl::glVertex3fv(&a.x);
                gl::glVertex3fv(&ea.x);
                gl::glVertex3fv(&eb.x);
                gl::glVertex3fv(&b.x);
            }
        }
        gl::glEnd();
    };
    gl::glEnable(GL_CULL_FACE);
    gl::glCullFace(GL_BACK);
    // Front faces that pass the depth test add one, and back faces subtract one in the second
    // pass. A surface between them keeps a nonzero count, one behind both returns to zero. The
    // wrapping operations avoid clamping, so volumes can overlap in any order.
    gl::glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    sides();
    gl::glCullFace(GL_FRONT);
    gl::glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    sides();
    gl::glCullFace(GL_BACK);
}

void plainFrame(const std::vector<PlainCube>& cubes, GLuint list) {
    const math::TMat4f identity = math::MatrixIdentity();
    gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl::glMatrixMode(GL_MODELVIEW);
    for (const PlainCube& cube : cubes) {
        // The camera is the identity, so the cube's matrix alone is the modelview and eye space
        // equals world space.
        gl::glLoadMatrixf(identity.m);
        gl::glMultMatrixf(cube.matrix.m);
        gl::glCallList(list);
    }
    // Saves the masks, enables, blend, stencil and culling state changed below, so the next frame
    // starts with lighting and depth writes as before.
    gl::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_POLYGON_BIT);
    gl::glDisable(GL_LIGHTING);
    // Volumes are tested against the scene's depth but must not write it, or they would hide one
    // another.
    gl::glDepthMask(GL_FALSE);
    gl::glEnable(GL_STENCIL_TEST);
    gl::glDisable(GL_TEXTURE_2D);
    gl::glEnable(GL_DEPTH_TEST);
    // The reference 128 has no effect: GL_ALWAYS passes everything, and the increment and
    // decrement operations ignore it.
    gl::glStencilFunc(GL_ALWAYS, 128, ~0u);
    gl::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::glClear(GL_STENCIL_BUFFER_BIT);
    GLfloat position[4];
    // GL returns the position in eye space, which is what drawPlainVolume expects.
    gl::glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    for (const PlainCube& cube : cubes) {
        gl::glLoadMatrixf(identity.m);
        gl::glMultMatrixf(cube.matrix.m);
        drawPlainVolume(cube, {position[0], position[1], position[2]}, 50.0f);
    }
    gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::glColor4f(0, 0, 0, 0.5f);
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Darkens only pixels with a nonzero count; black at alpha 0.5 halves their colour.
    gl::glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    gl::glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl::glLoadIdentity();
    // The quad at z = -1 must cover the whole picture, whatever depth the scene has left there.
    gl::glDisable(GL_DEPTH_TEST);
    // drawPlainVolume leaves back-face culling on, so this strip has to start counter-clockwise to
    // be drawn.
    gl::glBegin(GL_TRIANGLE_STRIP);
    gl::glVertex3f(-4, 4, -1);
    gl::glVertex3f(-4, -4, -1);
    gl::glVertex3f(4, 4, -1);
    gl::glVertex3f(4, -4, -1);
    gl::glEnd();
    // The current colour is not in the pushed attribute groups, so it is put back to white by
    // hand.
    gl::glColor3f(1, 1, 1);
    gl::glDisable(GL_STENCIL_TEST);
    gl::glPopAttrib();
}

void PlainScene(benchmark::State& state) {
    window();
    const GLuint list = gl::glGenLists(1);
    gl::glNewList(list, GL_COMPILE);
    drawCube();
    gl::glEndList();
    std::vector<PlainCube> cubes(kColumns * kRows);
    const auto neighbours = cubeNeighbours();
    for (int i = 0; i < kColumns * kRows; ++i) {
        PlainCube& cube = cubes[static_cast<std::size_t>(i)];
        const TVec3f at = placeOf(i);
        cube.matrix = math::MatrixTranslation(at.x, at.y, at.z);
        math::MatrixScale(cube.matrix, 0.6f, 0.6f, 0.6f);
        cube.neighbours = neighbours;
        for (int t = 0; t < 12; ++t) {
            const TVec3f &a = kCorners[kTriangles[t][0]], &b = kCorners[kTriangles[t][1]], &c = kCorners[kTriangles[t][2]];
            const TVec3f n = math::VectorCross(math::VectorSub(b, a), math::VectorSub(c, a));
            // The w term makes the plane zero at corner a; with the outward winding, points
            // outside the face come out positive.
            cube.planes[static_cast<std::size_t>(t)] = {n.x, n.y, n.z, -math::VectorDot(n, a)};
        }
    }
    // Same frame count and same glFinish per frame as the script, so the two times compare
    // directly.
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) {
            plainFrame(cubes, list);
            gl::glFinish();
        }
    gl::glDeleteLists(list, 1);
    state.SetItemsProcessed(state.iterations() * kFrames);  // frames per second
}

// UseRealTime and MinTime become part of the reported run names, which main looks up literally;
// change them together.
BENCHMARK(ScriptScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Real);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    reporter.printRatio("500 lit cubes with shadows, kxDrawScene from a script / plain GL", "ScriptScene/min_time:2.000/real_time",
                        "PlainScene/min_time:2.000/real_time");
    return 0;
}
