// The bodies as scripts see them: every declaration against its C++ signature, and a Pascal
// program that builds, edits, clones, splits and writes bodies through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/register_render.h"
#include "scene/register_bodies.h"
#include "scene/register_scene.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::scene {
namespace {

// Bound to the string that the harness collects script output in, so a test can compare everything
// a program printed with a single expectation.
std::string& output = kx::testing::scriptOutput();

class BodiesScriptTest : public ::testing::Test {
  protected:
    // Fills a new registry for each test with the language builtins, WriteLn, and the mesh, scene,
    // body, math and render classes that the programs name. The readers and logs are
    // default-constructed, as the programs load no assets. The output string outlives the fixture,
    // so it is cleared here; otherwise lines of an earlier test would stand in front of the
    // expected ones.
    BodiesScriptTest() {
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        mesh::registerMesh(reg);
        registerScene(reg, core::AssetReader{}, core::Log{});
        registerBodies(reg, core::AssetReader{}, {});
        math::registerMath(reg);
        render::registerRender(reg, core::Log{}, core::AssetReader{});
        mesh::registerTriMeshes(reg, core::AssetReader{}, core::Log{});
        output.clear();
    }

    // Compiles and runs; the engine's error text, or empty when the run ended cleanly.
    std::string run(const std::string& source) { return kx::testing::runScript(source, "bodies.pas", reg).error; }

    script::Registry reg;
};

// Both problem lists are compared with an empty vector rather than tested for emptiness, so a
// failure prints the offending declarations. The class lookup then guards against a class that was
// not registered at all, which leaves no declaration to complain about. The names are given in
// capitals, while the programs write them in mixed case.
TEST_F(BodiesScriptTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    for (const char* cls :
         {"TPOLYLISTS", "TBASEBODY", "TBODY", "TSPHERE", "TBOX", "TCONE", "TROTATION", "THEDRON", "TTOROID",
          "TPIPE", "TPLANE", "TGEAR", "TPARAMETER", "TPLANAR", "TNGON", "TEXTRUSION", "THEIGHTFIELD"})
        EXPECT_NE(reg.findClass(cls), nullptr) << cls;
}

// Each WriteLn yields one line of the expected text, so the order of statements matters: Slices is
// set before MakeSphereBody rebuilds the sphere, and the primitive range is read before Separate
// takes two bands away. Lists is passed on with True and gets no Free here; neither does Upper,
// which Separate makes a child of Sphere.
const char* const kBodies = R"(
program Bodies;
var
  Sphere: TSphere;
  Box, Clone, Upper: TBody;
  Lists: TPolyLists;
  Own: TBody;
  Surface: TParameter;
  Vase: TRotation;
  Shader: TShader;
  V: TVec3f;
  First, Last: Integer;

function V3(const V: TVec3f): string;
begin
  Result := f2s(V.X) + ' ' + f2s(V.Y) + ' ' + f2s(V.Z);
end;

begin
  Sphere := TSphere.Standard;
  WriteLn(Sphere.GetName + ' ' + IntToStr(Sphere.GetPrimitives) + ' x ' + IntToStr(Sphere.GetPrimitiveVerts(0)));
  Sphere.GetPrimitiveVert(4, 1, V);
  WriteLn('south pole ' + V3(V));
  Sphere.Slices := 4;
  Sphere.MakeSphereBody;
  WriteLn('slices 4: ' + IntToStr(Sphere.GetPrimitiveVerts(0)));
  Sphere.PrimitiveExpandIndex(-1, First, Last);
  WriteLn('all primitives ' + IntToStr(First) + '..' + IntToStr(Last));

  Shader := TShader.Create;
  Sphere.AddShader(2, Shader);
  Upper := Sphere.Separate(2, 0);
  WriteLn('separated ' + Upper.GetName + ' ' + IntToStr(Upper.GetPrimitives) + ' + ' + IntToStr(Sphere.GetPrimitives));

  Box := TBox.Create(2, 4, 6);
  Box.GetVert(0, V);
  WriteLn('box corner ' + V3(V) + ', identity ' + IntToStr(Box.GetIdentity));
  Clone := Box.Clone;
  if Clone.IsSameAs(Box, False) then WriteLn('the clone is the same');

  Lists := TPolyLists.Create;
  Lists.NextPoly(4, 0);
  Lists.NextVertex(0, 0, 0);
  Lists.NextVertex(1, 0, 0);
  Lists.NextVertex(0, 1, 0);
  Lists.VertexColor(1, 0, 0, 1);
  Own := TBody.Create;
  Own.GenerateFromPolyLists(Lists, True);
  Own.ComputeFlatNormalVectors;
  Own.GetPrimitiveNorm(0, 2, V);
  WriteLn('own triangle faces ' + V3(V));

  Surface := TParameter.Create;
  Surface.Component[2] := 'a*b';
  Surface.SetV1('a', 2, 0, 1);
  Surface.MakeParameterBody;
  Surface.GetPrimitiveVert(9, 5, V);
  WriteLn('saddle ' + V3(V) + ' of ' + IntToStr(Surface.GetPrimitives) + ' strips');

  Vase := TRotation.Create(2, 0, 360, 1, 6, False, False, False);
  Vase.NextPoint(1, 0);
  Vase.NextPoint(2, 3);
  Vase.MakeRotationBody;
  WriteLn('vase ' + IntToStr(Vase.GetPrimitives) + ' x ' + IntToStr(Vase.GetPrimitiveVerts(0)));

  Sphere.Free;
  Box.Free;
  Clone.Free;
  Own.Free;
  Surface.Free;
  Vase.Free;
  Shader.Free;
end.
)";

TEST_F(BodiesScriptTest, AProgramBuildsAndEditsBodies) {
    ASSERT_EQ(run(kBodies), "");
    // A band of n slices has n + 1 vertex pairs, as the seam is repeated: 10 slices give 22
    // vertices, 4 give 10, and the vase with 6 gives 14. The two profile points of the vase span a
    // single band. The box of 2 x 4 x 6 is centred, so its first corner is at minus half of each
    // size. The saddle's last corner has a = b = 1, hence z = a*b = 1.
    EXPECT_EQ(output,
              "Sphere 5 x 22\n"
              "south pole 0 0 -1\n"
              "slices 4: 10\n"
              "all primitives 0..4\n"
              "separated SphereZ 2 + 3\n"
              "box corner -1 -2 -3, identity 3\n"
              "the clone is the same\n"
              "own triangle faces 0 0 1\n"
              "saddle 1 1 1 of 10 strips\n"
              "vase 1 x 14\n");
}

// Mesh gets no Free in the program because GenerateFromTriMesh with True frees it; a second one
// would hit a dead object.
TEST_F(BodiesScriptTest, BodiesTurnIntoTriangleMeshesAndBack) {
    ASSERT_EQ(run(R"(
program Meshes;
var
  Box: TBox;
  Body: TBody;
  Mesh: TTriMesh;
  Skin: TSkinMesh;
begin
  Box := TBox.Create(2, 2, 2);
  Mesh := TTriMesh.Create;
  Box.CopyToTriMesh(Mesh, False, False);
  WriteLn('mesh ' + IntToStr(Mesh.GetMesh.GetVertNum) + ' vertices, ' + IntToStr(Mesh.GetMesh.GetTriNum) +
    ' triangles in ' + IntToStr(Mesh.GetTriListNum) + ' list');
  Skin := TSkinMesh.Create;
  Box.CopyToSkinMesh(Skin, False, False);
  WriteLn('skin ' + IntToStr(Skin.GetMesh.GetVertNum));
  Body := TBody.Create;
  Body.GenerateFromTriMesh(Mesh, True);
  WriteLn('body ' + IntToStr(Body.GetVertNum) + ' positions, ' + IntToStr(Body.GetNormNum) + ' normals, ' +
    IntToStr(Body.GetPrimitiveVerts(0)) + ' corners');
  Box.Free;
  Body.Free;
  Skin.Free;
end.
)"),
              "");
    // The mesh needs a vertex per face and corner, 6 x 4 = 24, since normals differ between faces.
    // Back in the body, positions and normals are pooled separately, which leaves 8 and 6, while
    // the single primitive lists 12 x 3 = 36 corners.
    EXPECT_EQ(output,
              "mesh 24 vertices, 12 triangles in 1 list\n"
              "skin 24\n"
              "body 8 positions, 6 normals, 36 corners\n");
}

}  // namespace
}  // namespace kx::scene
