// Triangle meshes and joint animation as scripts see them: every declaration against its C++
// signature, and Pascal programs compiled and run through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::mesh {
namespace {

// Refers to the text buffer shared with the script support code, so what a script prints can be
// read here after the run.
std::string& output = kx::testing::scriptOutput();

// gtest builds a new fixture for each test, so each starts with its own registry, filled from
// scratch, and with an emptied output buffer.
class MeshScriptTest : public ::testing::Test {
  protected:
    MeshScriptTest() {
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        registerMesh(reg);
        scene::registerScene(reg, core::AssetReader{}, core::Log{});
        math::registerMath(reg);
        render::registerRender(reg);
        registerTriMeshes(reg, core::AssetReader{}, core::Log{});
        // The buffer outlives the fixture, so text from an earlier test would otherwise end up in
        // front of this one's output.
        output.clear();
    }

    // Compiles and runs, with %DIR% the suite's scratch folder; the engine's error text, or empty
    // when the run ended cleanly.
    std::string run(const std::string& source) {
        const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/mesh_script";
        // Creates missing parent folders too and does nothing when the folder exists; the script
        // opens its files for writing there and expects it to be in place.
        std::filesystem::create_directories(folder);
        return kx::testing::runScript(kx::testing::withFolder(source, folder), "meshes.pas", reg).error;
    }

    script::Registry reg;
};

TEST_F(MeshScriptTest, EveryDeclarationMatchesItsSignature) {
    // Compared with an empty list instead of by size, so a failure prints the mismatched
    // declarations themselves.
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    // The names are looked up in upper case, whatever case the scripts use.
    for (const char* cls : {"TTRIMESH", "TVERTEXBUFFERMESH", "TANIMESH", "TSKINMESH"})
        EXPECT_NE(reg.findClass(cls), nullptr) << cls;
    for (const char* function : {"IKCHAIN", "IKSETUP", "IKCOMPUTE", "KXANIMATE"})
        EXPECT_NE(reg.findFunction(function), nullptr) << function;
    // Joint animation is added to TObj itself, so the member is looked up there and not on one of
    // the mesh classes.
    EXPECT_NE(reg.findClass("TOBJ")->findMember("SETJOINTANIMBYFILE"), nullptr);
}

// A two-joint arm built, animated, bent by IK and streamed from a script, and a triangle mesh
// written to a file and created from it.
const char* const kArm = R"(
program Arm;
var
  Arm, Hand, Copy: TObj;
  Tri, Loaded, Missing: TTriMesh;
  Ani: TAniMesh;
  S: TFileStream;
  P, Y: TVec3f;
  I, Ends: Integer;

procedure CountEnd(Obj: TObj; Anim, Cycle: Integer);
begin
  Ends := Ends + 1;
  WriteLn('end of ' + Obj.GetName + ' animation ' + IntToStr(Anim) + ' cycle ' + IntToStr(Cycle));
end;

function V3(const V: TVec3f): string;
begin
  Result := f2s(V.X) + ' ' + f2s(V.Y) + ' ' + f2s(V.Z);
end;

begin
  Arm := TObj.Create;
  Arm.SetName('Arm');
  Arm.CreateJoints(2);
  Arm.CreateJoints(-1);
  Arm.CreateJointData(0, 2, 0, 'root', -1, 0);
  Arm.CreateJointData(1, 0, 2, 'tip', 0, 0);
  Arm.SetJointOrigin(1, 1, 0, 0, 0, 0, 0);
  Arm.SetJointTranslationKey(0, 1, 10, 0, 0);
  Arm.SetJointTranslationKey(0, 5, 99, 0, 0);
  Arm.SetJointRotationKey(1, 1, 0, 0, 90);
  Arm.CreateAnimations(1);
  Arm.CreateAnimationData(0, 2, 'wave', 0);
  Arm.CreateCycleData(0, 0, 0, 2, 0, True);
  Arm.SetCycleTranslationFrame(0, 0, 0, 0, 0);
  Arm.SetCycleTranslationFrame(0, 0, 1, 1, 10);
  Arm.CreateCycleData(0, 1, 1, 0, 2, False);
  Arm.SetCycleRotationFrame(0, 1, 0, 0, 0);
  Arm.SetCycleRotationFrame(0, 1, 1, 1, 10);
  Arm.SetEndCycleCallback(0, 0, @CountEnd);
  Arm.SetupAnimations;
  WriteLn('joints ' + IntToStr(Arm.GetJointNum) + ', tip ' + IntToStr(Arm.GetJointIndex('tip')) + ', TIP ' +
    IntToStr(Arm.GetJointIndex('TIP')) + ', wave ' + IntToStr(Arm.GetAnimationIndex('wave')));
  Hand := TObj.Create;
  Arm.AddChild(Hand);
  Arm.SetJointConnection(1, Hand);
  Arm.ShowAnimation(0);
  Arm.ShowAnimation(0);
  kxAnimate(10);
  Hand.GetYAxisv(Y);
  WriteLn('hand turned to ' + V3(Y));
  kxAnimate(3);
  WriteLn('ends ' + IntToStr(Ends));
  Arm.HideAnimation(0);

  // The chain runs from the tip to the root, which turns about z.
  Arm.SetJointIK(1, 0, Vec3f(0, 0, 1), 0, 0, 1);
  Arm.SetJointIK(0, -1, Vec3f(0, 0, 1), 0, 0, 20);
  IKSetup(Arm, 1, 0, 0);
  for I := 1 to 100 do IKCompute(Arm, Vec3f(0, 1, 0));
  Arm.AnimateIK(1);
  Hand.GetPosv(P);
  if VectorDist(P, Vec3f(0, 1, 0)) < 0.01 then WriteLn('the hand reached (0, 1, 0)');

  S := TFileStream.Create('%DIR%/arm.jas', $FF00);
  Arm.WriteJointAnimStream(S);
  S.Free;
  Copy := TObj.Create;
  S := TFileStream.Create('%DIR%/arm.jas', 0);
  Copy.ReadJointAnimStream(S);
  WriteLn('copy: ' + IntToStr(Copy.GetJointNum) + ' joints, ' + IntToStr(Copy.GetAnimationNum) +
    ' animation, stream at its end: ' + IntToStr(S.Size - S.Position));
  S.Free;

  Tri := TTriMesh.Create;
  Tri.GetMesh.CreateVertices(3);
  Tri.GetMesh.SetVert(1, 1, 0, 0);
  Tri.GetMesh.SetVert(2, 0, 1, 0);
  Tri.GetMesh.NextTri(0, 1, 2);
  Tri.SetTexUnits(40);
  Tri.AddShader(0, nil);
  S := TFileStream.Create('%DIR%/tri.obj', $FF00);
  Tri.WriteToStream(S, True);
  S.Free;
  Loaded := TTriMesh.CreateByFile('%DIR%/tri.obj');
  WriteLn('loaded ' + IntToStr(Loaded.GetMesh.GetVertNum) + ' vertices, ' + IntToStr(Loaded.GetMesh.GetTriNum) +
    ' triangle, ' + IntToStr(Loaded.GetTriListNum) + ' lists');
  Missing := TTriMesh.CreateByFile('%DIR%/none.obj');
  if Missing.GetMesh = nil then WriteLn('no mesh from a missing file');
  S := TFileStream.Create('%DIR%/arm.jas', 0);
  try
    Loaded.ReadFromStream(S);
  except
    WriteLn('a joint stream is no mesh record; stream still at ' + IntToStr(S.Position));
  end;
  S.Free;

  Ani := TAniMesh.Create;
  Ani.CreateAnimations(1);
  Ani.Animate(0, 5);
  Ani.Animate(-1, 5);
  WriteLn('frames removed ' + IntToStr(Ani.CompactFrames));
  Ani.Free;
  Arm.Free;
  Copy.Free;
  Tri.Free;
  Loaded.Free;
  Missing.Free;
end.
)";

// The second key of joint 1 is a turn of 90 degrees about z, reached after 10 units of time, so
// the hand's y axis goes from (0, 1, 0) to (-1, 0, 0). The next 3 units pass the end of cycle 0,
// the one with a callback, and it fires once although ShowAnimation was called twice. For the IK
// part the tip's origin is 1 away from the root, and so is the target (0, 1, 0), which a turn
// about z can therefore reach.
TEST_F(MeshScriptTest, AnArmAnimatesBendsAndStreamsAndAMeshComesBackFromItsFile) {
    // Stops here with the engine's message if the script failed, since the output would then be
    // cut short.
    ASSERT_EQ(run(kArm), "");
    // Several lines record input that must be ignored or refused: CreateJoints(-1) leaves the two
    // joints in place, names are case-sensitive, so 'TIP' gives -1, a missing file gives a nil
    // mesh without an error, and a failed read leaves the stream at position 0. Zero bytes left
    // over after the copy show that reader and writer agree on the record's length.
    EXPECT_EQ(output,
              "joints 2, tip 1, TIP -1, wave 0\n"
              "hand turned to -1 0 0\n"
              "end of Arm animation 0 cycle 0\n"
              "ends 1\n"
              "the hand reached (0, 1, 0)\n"
              "copy: 2 joints, 1 animation, stream at its end: 0\n"
              "loaded 3 vertices, 1 triangle, 0 lists\n"
              "no mesh from a missing file\n"
              "a joint stream is no mesh record; stream still at 0\n"
              "frames removed 0\n");
}

}  // namespace
}  // namespace kx::mesh
