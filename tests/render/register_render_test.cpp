// The renderer's registrations: every declaration matches its C++ signature, and a script
// creates, names, finds and removes assets through them.
#include "render/register_render.h"

#include <gtest/gtest.h>

#include <string>

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/asset_registries.h"
#include "scene/register_scene.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::render {
namespace {

using kx::testing::scriptOutput;

// Each test gets a fresh registry, since gtest builds a new fixture object per test. The assets
// that scripts create and the captured output outlive it, so those are cleared by hand.
class RegisterRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script::registerBuiltins(reg);
        mesh::registerMesh(reg);
        scene::registerScene(reg, core::AssetReader(), core::Log());
        math::registerMath(reg);
        registerRender(reg, core::Log(), core::AssetReader());
        kx::testing::registerWriteLn(reg);
        scriptOutput().clear();
    }
    // Left-over assets would shift the counted names and indexes, such as Material0, that the next
    // script expects.
    void TearDown() override { clearAllAssets(); }

    // Records the script's error text as a failure and also returns the outcome, so that a caller
    // can stop with ASSERT_TRUE before comparing output.
    bool run(const std::string& source) {
        const kx::testing::ScriptRun run = kx::testing::runScript(source, "assets.pas", reg);
        EXPECT_TRUE(run.ok) << run.error;
        return run.ok;
    }

    script::Registry reg;
};

TEST_F(RegisterRenderTest, EveryDeclarationMatchesItsSignature) {
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* name : {"TSHADER", "TRENDERSETTINGS", "TTEXTURESETTINGS", "TMATERIAL", "TTEXTURE"})
        EXPECT_NE(reg.findClass(name), nullptr) << name;
}

TEST_F(RegisterRenderTest, ScriptsCreateNameAndRemoveAssets) {
    ASSERT_TRUE(run(R"(
var
  A, B: TMaterial;
  S: TRenderSettings;
  F: Integer;
  R: Single;
begin
  A := NewMaterial;
  B := NewMaterial;
  S := NewRenderSettings;
  WriteLn(A.Name + ' ' + B.GetName + ' ' + S.Name);
  S.SetAlphaTest(2, 516, 0.5);  { GL_GREATER }
  WriteLn(IntToStr(S.GetAlphaTest(F, R)) + ' ' + IntToStr(F));
  S.SetFog(3);
  WriteLn(IntToStr(S.GetFog));
  WriteLn(IntToStr(GetMaterialIndex(B)));
  if RemoveMaterial(A) then WriteLn('removed');
  WriteLn(IntToStr(GetMaterialIndex(B)));
  WriteLn(IntToStr(GetRenderSettingsIndex(nil)));
  B.Name := 'Gold';
  WriteLn(B.Name + ' ' + IntToStr(B.GetIdentity));
end.)"));
    // GetAlphaTest returns 2 and fills F with 516 before F is printed in the same expression. B
    // has index 1 until A is removed, then moves down to 0, while nil gives -1. Renaming B
    // replaces its counted name.
    EXPECT_EQ(scriptOutput(), "Material0 Material1 RenderSettings0\n2 516\n3\n1\nremoved\n0\n-1\nGold 9\n");
}

TEST_F(RegisterRenderTest, ScriptsFindObjectsByIndexAndShowRootsOnce) {
    // Finding A at index 1 needs a process in which no earlier object has taken that index. The
    // repeated ShowObj and HideObj calls, and those on the child B, print nothing: they pass if
    // the script reaches its end without an error.
    ASSERT_TRUE(run(R"(
var
  A, B: TObj;
begin
  A := TObj.Create;
  B := TObj.Create;
  if GetObj(0) = nil then WriteLn('none at 0');
  if GetObj(-1) = nil then WriteLn('none at -1');
  if GetObj(100000) = nil then WriteLn('none beyond');
  if GetObj(1) = A then WriteLn('found');  { the first object of the process }
  ShowObj(A);
  ShowObj(A);
  A.AddChild(B);
  ShowObj(B);
  HideObj(B);
  HideObj(A);
  HideObj(A);
  A.Free;
end.)"));
    EXPECT_EQ(scriptOutput(), "none at 0\nnone at -1\nnone beyond\nfound\n");
}

TEST_F(RegisterRenderTest, ScriptsMakeAndRemoveTextures) {
    ASSERT_TRUE(run(R"(
var
  D: TTextureDefault;
  T: TTexture2D;
  I: TTexImage;
begin
  D := NewTextureDefault;
  WriteLn(D.Name + ' ' + IntToStr(GetTextureIndex(D)));
  if NewTexture2D('no such picture.png', 3) = nil then WriteLn('missing');
  T := TTexture2D.Create;
  I := TTexImage.Create(4, 2);
  T.SetImage(0, I);
  T.SetImage(40, I);
  WriteLn(IntToStr(T.GetImage(0).Width) + ' ' + IntToStr(GetTextureIndex(T)));
  if not RemoveTexture(T) then WriteLn('not registered');
  T.Free;
  I.Free;
  if RemoveTexture(D) then WriteLn('removed');
end.)"));
    // A missing picture gives nil instead of stopping the script. The texture made with Create
    // never enters the registry, hence index -1 and a refused removal, and the script frees it
    // itself. The width 4 comes from the 4 by 2 image at level 0; setting level 40 only has to
    // pass without an error.
    EXPECT_EQ(scriptOutput(), "kxDefaultTexture 0\nmissing\n4 -1\nnot registered\nremoved\n");
}

}  // namespace
}  // namespace kx::render
