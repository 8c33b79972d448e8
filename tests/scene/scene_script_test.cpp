// The scene classes as scripts see them: every declaration against its C++ signature, and Pascal
// programs compiled and run through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::scene {
namespace {

using kx::testing::withFolder;

std::string& output = kx::testing::scriptOutput();

class SceneScriptTest : public ::testing::Test {
  protected:
    SceneScriptTest() {
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        mesh::registerMesh(reg);
        registerScene(reg, core::AssetReader{}, core::Log{});
        math::registerMath(reg);
        output.clear();
        rendererState().frustum = {};  // no view volume yet: every sphere of some size is in view
    }

    // Compiles and runs; the engine's error text, or empty when the run ended cleanly.
    std::string run(const std::string& source) { return kx::testing::runScript(source, "scene.pas", reg).error; }

    script::Registry reg;
};

TEST_F(SceneScriptTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* cls : {"TOBJ", "TMESH", "TDISPLAYLIST"})
        EXPECT_NE(reg.findClass(cls), nullptr) << cls;
    EXPECT_EQ(reg.findClass("TOBJ")->findMember("GETPOSANGLE")->decl.params.size(), 6u);
    EXPECT_NE(reg.findFunction("OBJCOPY"), nullptr);
}

// A parent at (10, 0, 0), turned 90 degrees about Z and scaled 2, carries a child at (1, 0, 0);
// the child gets a cube of half size 1 as its mesh through an object file the script writes, and
// the parent moves up by 5. By hand: a local point (x, y, z) of the child lands at
// (10 - 2y, 2 + 2x, 5 + 2z), so the child's origin is at (10, 2, 5) and its cube spans x 8..12,
// y 0..4 and z 3..7; the first triangle over (10, 2) is on the cube's local +z face, at z = 7.
const char* const kHierarchy = R"(
program Hierarchy;
var
  Parent, Child, Probe, Copy: TObj;
  Cube: TMesh;
  S: TFileStream;
  M: TMat4f;
  P, Hit: TVec3f;
  Hits: array of TVec3f;
  I: Integer;
  H: Single;

function B(Value: Boolean): string;
begin
  if Value then Result := 'true' else Result := 'false';
end;

function V3(const V: TVec3f): string;
begin
  Result := f2s(V.X) + ' ' + f2s(V.Y) + ' ' + f2s(V.Z);
end;

function Int32Bytes(V: Integer): string;
begin
  Result := Chr(V and 255) + Chr((V shr 8) and 255) + Chr((V shr 16) and 255) + Chr((V shr 24) and 255);
end;

begin
  Cube := TMesh.Create(MatrixIdentity);
  Cube.CreateVertices(8);
  for I := 0 to 7 do
    Cube.SetVert(I, 2 * (I and 1) - 1, 2 * ((I shr 1) and 1) - 1, 2 * ((I shr 2) and 1) - 1);
  Cube.NextTri(1, 3, 7); Cube.NextTri(1, 7, 5); Cube.NextTri(0, 4, 6); Cube.NextTri(0, 6, 2);
  Cube.NextTri(2, 6, 7); Cube.NextTri(2, 7, 3); Cube.NextTri(0, 1, 5); Cube.NextTri(0, 5, 4);
  Cube.NextTri(4, 5, 7); Cube.NextTri(4, 7, 6); Cube.NextTri(0, 2, 3); Cube.NextTri(0, 3, 1);
  S := TFileStream.Create('%DIR%/cube.obj', $FF00);
  S.Write(Int32Bytes(64), 4);
  for I := 1 to 15 do S.Write(Int32Bytes(0), 4);
  S.Write(Int32Bytes(1), 4);
  Cube.WriteToStream(S);
  S.Free;
  Cube.Free;

  Parent := TObj.Create;
  Parent.SetName('Parent');
  Parent.SetPos(10, 0, 0);
  Parent.SetCoordAngle(0, 0, 90);
  Parent.SetScale(2, 2, 2);
  Child := TObj.Create;
  Child.SetPos(1, 0, 0);
  Child.SetBRad(1.8);
  Parent.AddChild(Child);
  Child.SetMeshByFile('no such file');
  if Child.GetMesh = nil then WriteLn('no mesh from a missing file');
  Child.SetMeshByFile('%DIR%/cube.obj');
  WriteLn('mesh ' + IntToStr(Child.GetMesh.GetVertNum) + ' ' + IntToStr(Child.GetMesh.GetTriNum));

  Parent.Move(0, 0, 5);
  Child.PrepareCollision;
  Child.GetMatrix(M);
  WriteLn('child origin ' + f2s(M[12]) + ' ' + f2s(M[13]) + ' ' + f2s(M[14]));
  WriteLn('child x axis ' + f2s(M[0]) + ' ' + f2s(M[1]) + ' ' + f2s(M[2]));
  P := Vec3f(0, 1, 0);
  Child.Transform(P);
  WriteLn('child (0, 1, 0) at ' + V3(P));

  if Child.GetMesh.GetZ(H, 10, 2) then WriteLn('height over (10, 2): ' + f2s(H));
  if not Child.GetMesh.GetZ(H, 13, 2) then WriteLn('nothing over (13, 2)');
  if Child.LineCollision(Vec3f(10, 2, 20), Vec3f(10, 2, -20), Hit) then WriteLn('line hits ' + V3(Hit));
  SetLength(Hits, 4);
  WriteLn('hits through the cube: ' + IntToStr(Child.GetMesh.LineCollision(Vec3f(9, 1, 20), Vec3f(9, 1, -20), Hits, 2)));
  WriteLn('second hit ' + V3(Hits[1]));

  Probe := TObj.Create;
  Probe.SetBRad(0.5);
  Probe.SetPos(10, 2, 9);
  Probe.PrepareCollision;
  WriteLn('probe at z 9 collides: ' + B(Child.SphereCollision(Probe)));
  Probe.SetPos(10, 2, 9.2);
  Probe.PrepareCollision;
  WriteLn('probe at z 9.2 collides: ' + B(Child.SphereCollision(Probe)));
  Probe.SetPos(10, 2, 5);
  Probe.PrepareCollision;
  if Probe.Collision(Child, Hit) then WriteLn('probe contact ' + V3(Hit));
  if Child.Collision(Probe, Hit) then WriteLn('child contact ' + V3(Hit));

  S := TFileStream.Create('%DIR%/parent.rec', $FF00);
  Parent.WriteBasicInfo(S);
  S.Free;
  Copy := TObj.Create;
  S := TFileStream.Create('%DIR%/parent.rec', 0);
  Copy.ReadBasicInfo(S);
  S.Free;
  Copy.GetPosv(P);
  WriteLn('copy ' + Copy.GetName + ' at ' + V3(P));
  Parent.Free;
  Probe.Free;
  Copy.Free;
end.
)";

std::string scratchFolder() {
    const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/scene_script";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(SceneScriptTest, AHierarchyOfObjectsReportsHandComputedMatricesCollisionsAndHeights) {
    ASSERT_EQ(run(withFolder(kHierarchy, scratchFolder())), "");
    EXPECT_EQ(output,
              "no mesh from a missing file\n"
              "mesh 8 12\n"
              "child origin 10 2 5\n"
              "child x axis 0 2 0\n"
              "child (0, 1, 0) at 8 2 5\n"
              "height over (10, 2): 7\n"
              "nothing over (13, 2)\n"
              "line hits 10 2 7\n"
              "hits through the cube: 2\n"
              "second hit 9 1 3\n"
              "probe at z 9 collides: true\n"
              "probe at z 9.2 collides: false\n"
              "probe contact 10 2 5\n"
              "child contact -1 -1 -1\n"
              "copy Parent at 10 0 5\n");
}

// Freeing objects from a script, also from inside a draw callback: what is freed is gone, its
// children with it, and a script that uses a freed object gets an engine error instead.
const char* const kDestruction = R"(
program Destruction;
var
  Root, Kid, Other: TObj;

procedure FreeRoot(Obj: TObj; var Draw: Boolean);
begin
  Root.Free;
  Draw := False;
end;

begin
  Root := TObj.Create;
  Kid := TObj.Create;
  Root.AddChild(Kid);
  Other := TObj.Create;
  Other.AddChild(TObj.Create);
  Other.GetChild(0).Free;
  WriteLn('children left ' + IntToStr(Other.GetChildren));
  Kid.SetBRad(1);
  Kid.PrepareCollision;
  Kid.SetBeforeDrawObjCallback(@FreeRoot);
  Root.Display;
  WriteLn('drawn');
  Other.Free;
  WriteLn(Kid.GetName);
end.
)";

TEST_F(SceneScriptTest, ObjectsFreedByTheScriptAreRefusedAfterwards) {
    EXPECT_EQ(run(kDestruction), "TOBJ.GETNAME: Object already freed");
    EXPECT_EQ(output, "children left 0\ndrawn\n");
}

}  // namespace
}  // namespace kx::scene
