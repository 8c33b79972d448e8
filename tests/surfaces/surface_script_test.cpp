// TEvaluator2D as scripts see it: the declarations against their C++ signatures, and a Pascal
// program that builds, saves and reloads a surface (records through script streams,
// CreateByFile), and turns it into a physics terrain when physics is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/asset_reader.h"
#include "core/log.h"
#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "mesh/register_surfaces.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"
#if KX_WITH_PHYSICS
#include "core/handle_table.h"
#include "physics/initialize.h"
#include "physics/register_physics.h"
#endif

namespace kx::mesh {
namespace {

// Runs Pascal programs against a registry filled with the script names of the engine and checks
// what they print, what they log and which error ends them. The fixture builds a new registry for
// each test, while printed text and log lines sit in variables shared by the whole process and are
// emptied beforehand. A test hands its source to run, gets the script's error text back, and then
// compares the shared output.
std::string& output = kx::testing::scriptOutput();
std::vector<std::string> logLines;

class SurfaceScriptTest : public ::testing::Test {
  protected:
    // The log sink is passed to the registrations that take one, so later messages from script
    // calls also land in logLines. The clearing comes last, which drops anything reported while
    // registering and leaves just what the test's own script causes. The frustum is process-wide
    // renderer state and is reset for the same reason.
    SurfaceScriptTest() {
        const core::Log log([](std::string_view line) { logLines.emplace_back(line); });
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        registerMesh(reg);
        scene::registerScene(reg, core::AssetReader{}, log);
        math::registerMath(reg);
        render::registerRender(reg);
        registerSurfaces(reg, core::AssetReader{}, log);
#if KX_WITH_PHYSICS
        physics::registerPhysics(reg, handles, log);
#endif
        output.clear();
        logLines.clear();
        scene::rendererState().frustum = {};
    }

    // An empty result means the script ran to its end. The folder is shared by the tests and not
    // emptied, so each test uses its own file names for what it writes.
    std::string run(const std::string& source) {
        const std::string dir = ::testing::TempDir() + "surface_script";
        std::filesystem::create_directories(dir);
        return kx::testing::runScript(kx::testing::withFolder(source, dir), "surface.pas", reg).error;
    }

#if KX_WITH_PHYSICS
    // Declared before reg, because members are destroyed in reverse order and the physics
    // registration was given this table: it outlives the registry.
    core::HandleTable handles;
#endif
    script::Registry reg;
};

TEST_F(SurfaceScriptTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    const script::ClassEntry* cls = reg.findClass("TEVALUATOR2D");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->parent, reg.findClass("TOBJ"));
    // First and last member are pinned by name, so a change in the order of registration shows up
    // here.
    EXPECT_EQ(cls->members.front().name, "CREATE");
    EXPECT_EQ(cls->members.back().name, "BINDTOPATCHES");
#if KX_WITH_PHYSICS
    EXPECT_NE(reg.findFunction("PHYSGEOMTERRAINBYEVALUATOR2D"), nullptr);
#endif
}

// Cells are 1 x 1 from (-2, -2), so patch (1, 1) runs from -1 to 0 on both axes and (-0.5, -0.5)
// is its middle. The centre point weighs 1/2 * 1/2 there, and its height 2 gives the 0.5 that must
// survive both ways of loading. A file that cannot be found yields an empty but working surface:
// Evaluate returns the X asked for with height 0, and SetDimensions can still give it a grid.
TEST_F(SurfaceScriptTest, ASurfaceIsSavedAndLoadedAgainThroughStreamsAndFiles) {
    const std::string error = run(R"(
program Surface;
var
  Ground, Copy, FromFile, Missing: TEvaluator2D;
  S: TFileStream;
  P: TVec3f;
begin
  Ground := TEvaluator2D.Create;
  Ground.SetDimensions(4, 4, -2, -2, 4, 4);
  Ground.SetPatchVert(1, 1, 1, 1, Vec3f(-0.5, 2, -0.5));
  Ground.CreatePatchTexCoordSets(2);
  Ground.SetPatchTexCoordSetv(1, TexCoord2f(0, 0), TexCoord2f(1, 0), TexCoord2f(0, 1), TexCoord2f(1, 1));
  Ground.Evaluate(-0.5, -0.5, P);
  WriteLn('hill ' + f2s(P.Y));
  S := TFileStream.Create('%DIR%/ground.srf', $FF00);
  Ground.WriteToStream(S);
  S.Free;

  S := TFileStream.Create('%DIR%/ground.srf', 0);
  Copy := TEvaluator2D.Create;
  Copy.ReadFromStream(S);
  S.Free;
  Copy.Evaluate(-0.5, -0.5, P);
  WriteLn('copy ' + f2s(P.Y));

  FromFile := TEvaluator2D.CreateByFile('%DIR%/ground.srf');
  FromFile.Evaluate(-0.5, -0.5, P);
  WriteLn('from the file ' + f2s(P.Y));

  Missing := TEvaluator2D.CreateByFile('%DIR%/no such surface');
  Missing.Evaluate(0.5, 0.5, P);
  WriteLn('missing ' + f2s(P.X) + ' ' + f2s(P.Y) + ' ' + Missing.GetName);
  Missing.SetDimensions(1, 1, 0, 0, 2, 2);
  Missing.Evaluate(1, 1, P);
  WriteLn('usable ' + f2s(P.X));
end.
)");
    EXPECT_EQ(error, "");
    EXPECT_EQ(output,
              "hill 0.5\n"
              "copy 0.5\n"
              "from the file 0.5\n"
              "missing 0.5 0 Obj\n"
              "usable 1\n");
    // The missing file is the one thing logged. The count is asserted first because the next line
    // indexes the list.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("no such surface"), std::string::npos) << logLines[0];
}

// Three bytes are fewer than the record's fixed header, so reading must end the script with an
// error.
TEST_F(SurfaceScriptTest, ATruncatedStreamIsAScriptError) {
    const std::string error = run(R"(
var S: TFileStream; G: TEvaluator2D;
begin
  S := TFileStream.Create('%DIR%/short.srf', $FF00);
  S.Write('abc', 3);
  S.Free;
  S := TFileStream.Create('%DIR%/short.srf', 0);
  G := TEvaluator2D.Create;
  G.ReadFromStream(S);
end.
)");
    EXPECT_NE(error.find("Stream read error"), std::string::npos) << error;
}

#if KX_WITH_PHYSICS
// Point (2, 2) of patch (1, 1) is the grid's far corner at (4, 4). With two samples per side the
// terrain is a single cell, so (3.9, 3.9) lies a little under 3 deep and just the leading 2 is
// compared.
TEST_F(SurfaceScriptTest, ATerrainFromTheSurfaceSamplesItsHeights) {
    ASSERT_TRUE(physics::PhysicInitialize());
    const std::string error = run(R"(
var WORLD: TPhysWorld; SPACE: TPhysSpace; G: TEvaluator2D; T: TPhysGeomTerrainY;
begin
  G := TEvaluator2D.Create;
  G.SetDimensions(2, 2, 0, 0, 4, 4);
  G.SetPatchVert(1, 1, 2, 2, Vec3f(4, 3, 4));
  T := PhysGeomTerrainByEvaluator2D(G, 2, True);
  WriteLn('depth under the raised corner ' + f2s(T.PointDepth(Vec3f(3.9, 0, 3.9))));
  WriteLn('depth under the flat corner ' + f2s(T.PointDepth(Vec3f(0.1, 0, 0.1))));
  T.Free;
end.
)");
    // Physics is shut down before the expectations, so a failing one cannot leave it running for
    // later tests.
    physics::endPhysics();
    EXPECT_EQ(error, "");
    // Two samples per side: the four grid corners, one of them 3 high.
    const auto depths = output;
    EXPECT_NE(depths.find("raised corner 2."), std::string::npos) << depths;
    EXPECT_NE(depths.find("flat corner 0\n"), std::string::npos) << depths;
}
#endif

}  // namespace
}  // namespace kx::mesh
