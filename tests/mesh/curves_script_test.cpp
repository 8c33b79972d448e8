// Billboards, curves, animators and geodesic spheres as scripts see them: every declaration
// against its C++ signature, a Pascal program that builds a curve, runs an animator along it and
// sets up a billboard, and one that builds evaluator spheres and meets the counts they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/register_math.h"
#include "mesh/register_curves.h"
#include "mesh/register_mesh.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::mesh {
namespace {

// A reference to the support code's shared buffer, not a copy, so the tests read what a script's
// WriteLn leaves there.
std::string& output = kx::testing::scriptOutput();

// GoogleTest builds a new fixture for each test, so every test compiles against its own freshly
// filled registry.
class CurvesScriptTest : public ::testing::Test {
  protected:
    CurvesScriptTest() {
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        registerMesh(reg);
        // The scripts here build everything in memory and load no files, so a default-constructed
        // reader and log are enough.
        scene::registerScene(reg, core::AssetReader{}, core::Log{});
        math::registerMath(reg);
        render::registerRender(reg);
        registerTriMeshes(reg, core::AssetReader{}, core::Log{});
        registerCurves(reg);
        // The buffer outlives the fixture; text left by an earlier test would otherwise precede
        // this one's output.
        output.clear();
    }

    // Compiles and runs; the engine's error text, or empty when the run ended cleanly.
    std::string run(const std::string& source) { return kx::testing::runScript(source, "curves.pas", reg).error; }

    script::Registry reg;
};

TEST_F(CurvesScriptTest, EveryDeclarationMatchesItsSignature) {
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    for (const char* name : {"TBILLBOARD", "TEVALUATOR1D", "TEV1DANIMATOR", "TGEOSPHERE", "TEVALUATORSPHERE"})
        EXPECT_NE(reg.findClass(name), nullptr) << name;
}

TEST_F(CurvesScriptTest, ScriptBuildsACurveRunsAnAnimatorAndSetsUpABillboard) {
    // Four runs of 250 in a cycle of 1000 bring the phase to exactly 1, the end of the curve, and
    // the stopped animator must stay there. Advance then sets phase 0.5 and Run(0) adds nothing,
    // so the frame's x must equal Evaluate(0.5).
    const std::string source = R"(
var C: TEvaluator1D; A: TEv1DAnimator; B: TBillBoard; P, Q: TVec3f; M: TMat4f; V: TVec4f; I: Integer;
begin
  C := TEvaluator1D.Create;
  C.AddPoint(0, 0, 0);
  C.AddPoint(10, 0, 0);
  C.AddPoint(10, 0, 10);
  C.RecomputeSegments;
  C.Evaluate(1, P);
  WriteLn(FloatToStr(P.X) + ' ' + FloatToStr(P.Y) + ' ' + FloatToStr(P.Z));
  C.EvaluateDirection(0, P, Q);
  WriteLn(FloatToStr(P.X) + ' ' + IntToStr(Round(Q.X * 10)));
  A := TEv1DAnimator.Create(C, 1000);
  for I := 1 to 4 do A.Run(250, M);
  WriteLn(FloatToStr(M[12]) + ' ' + FloatToStr(M[14]));
  A.Stop;
  A.Run(250, M);
  WriteLn(FloatToStr(M[14]));
  A.Start(0);
  A.SetCycleTime(-2000);
  A.Advance(0.5);
  A.Run(0, M);
  C.Evaluate(0.5, P);
  WriteLn(IntToStr(Round((M[12] - P.X) * 1000)));
  C.Close;
  C.RecomputeSegments;
  C.Evaluate(1, P);
  WriteLn(FloatToStr(P.X) + ' ' + FloatToStr(P.Z));

  B := TBillBoard.Create;
  B.SetDimensions(3, 4);
  WriteLn(FloatToStr(B.GetBRad) + ' ' + FloatToStr(B.GetWidth) + ' ' + FloatToStr(B.GetHeight));
  V.X := 0.5; V.Y := 0.25; V.Z := 0; V.W := 1;
  B.SetTexCoord(5, V);
  B.GetTexCoord(1, V);
  WriteLn(FloatToStr(V.X));
  B.NextShader(nil);
  B.SetShader(200, nil);
  B.DisableOtherTexUnits(False);
  WriteLn(IntToStr(B.GetShaderNum));
  if B.GetShader(0) = nil then WriteLn('no shader');
  B.Free;
  A.Free;
  C.Free;
end.
)";
    EXPECT_EQ(run(source), "");
    // Q lies one small step past the start, so its x is rounded in tenths: 7 means 0.65 to 0.75.
    // Closing moves the shared end midway between its neighbours (5, 0, 5) and (5, 0, 0), giving x
    // 5 and z 2.5. A 3 by 4 board has half its diagonal, 2.5, as radius, corner 5 is corner 1, and
    // a nil shader still takes a slot.
    EXPECT_EQ(output,
              "10.000000000000 0.000000000000 10.000000000000\n"
              "0.000000000000 7\n"
              "10.000000000000 10.000000000000\n"
              "10.000000000000\n"
              "0\n"
              "5.000000000000 2.500000000000\n"  // closed: the ends meet between their neighbours
              "2.500000000000 3.000000000000 4.000000000000\n"
              "0.500000000000\n"
              "1\n"
              "no shader\n");
}

TEST_F(CurvesScriptTest, ScriptBuildsSpheresAndIsRefusedWhatTheyCannotHold) {
    // Depth 0 is accepted and depth 8 refused. S is freed before the refused Create, so nothing
    // may use S afterwards.
    const std::string source = R"(
var S: TEvaluatorSphere; G: TGeoSphere; P, O: TVec3f;
begin
  S := TEvaluatorSphere.Create(4, False);
  S.BuildGeoSphere(1, True);
  WriteLn(IntToStr(S.GetMesh.GetVertNum) + ' ' + IntToStr(S.GetMesh.GetTriNum));
  S.BuildEvaluatorSphere;
  S.Compile;
  S.SetPos(0, 5, 0);
  S.PrepareCollision;
  P.X := 0; P.Y := 1000; P.Z := 0;
  S.Evaluate(P, O);
  WriteLn(IntToStr(Round(O.Y)) + ' ' + IntToStr(Round(S.GetBRad)));
  S.ResetMoves;
  G := TGeoSphere.Create(0);
  G.Free;
  try
    G := TGeoSphere.Create(8);
  except
    WriteLn('depth refused');
  end;
  try
    S.Free;
    S := TEvaluatorSphere.Create(0, True);
  except
    WriteLn('groups refused');
  end;
end.
)";
    // The script catches both refusals itself, so the run still ends without an error.
    EXPECT_EQ(run(source), "");
    // One subdivision turns an icosahedron's 20 faces into 80 and adds a vertex on each of its 30
    // edges to the 12 corners, making 42. The point far above lands on top of the sphere: radius
    // 100 plus the offset of 5.
    EXPECT_EQ(output, "42 80\n105 100\ndepth refused\ngroups refused\n");
}

}  // namespace
}  // namespace kx::mesh
