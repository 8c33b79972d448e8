// TGLText as scripts see it: its declarations, and a Pascal program that makes, edits,
// regenerates and clones 3D text of a pinned font file, and meets a font that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/gl/gl_entry_points.h"
#include "render/register_render.h"
#include "scene/register_bodies.h"
#include "scene/register_scene.h"
#include "scene/register_text.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/script_run.h"

namespace kx::scene {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string& output = kx::testing::scriptOutput();

class TextScriptTest : public ::testing::Test {
  protected:
    TextScriptTest() {
        script::registerBuiltins(reg);
        kx::testing::registerWriteLn(reg);
        mesh::registerMesh(reg);
        registerScene(reg, core::AssetReader{}, core::Log{});
        registerBodies(reg, core::AssetReader{}, {});
        registerText(reg);
        math::registerMath(reg);
        render::registerRender(reg);
        mesh::registerTriMeshes(reg, core::AssetReader{}, core::Log{});
        output.clear();
        render::gl::resolveEntryPoints(nullptr);  // the tessellator: GLU alone, no context
    }
    ~TextScriptTest() override { render::gl::clearEntryPoints(); }

    // Compiles and runs; the engine's error text, or empty when the run ended cleanly.
    std::string run(const std::string& source) { return kx::testing::runScript(source, "text.pas", reg).error; }

    script::Registry reg;
};

TEST_F(TextScriptTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    EXPECT_NE(reg.findClass("TGLTEXT"), nullptr);
}

TEST_F(TextScriptTest, ScriptMakesEditsAndClonesText) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::string source = std::string(R"(
var T: TGLText; C: TBody;
begin
  T := TGLText.Create(')") + kDejaVuSans + R"(', 0.05, 0.3, 0, 0, 0, 0, 0, 0, 'Quilm', False);
  WriteLn(T.GetName + ' ' + IntToStr(T.GetIdentity) + ' ' + IntToStr(T.GetPrimitives));
  T.Text := 'Qu';
  WriteLn(IntToStr(T.GetPrimitives));
  T.MakeGLTextBody;
  WriteLn(IntToStr(T.GetPrimitives));
  T.Lines := True;
  T.MakeGLTextBody;
  WriteLn(IntToStr(T.GetPrimitives) + ' ' + IntToStr(T.GetPrimitiveMode(0)));
  C := T.Clone;
  WriteLn(IntToStr(C.GetIdentity) + ' ' + TGLText(C).Text);
  T.SetDimensions(T.Font, 0.05, 1, 0, 0, 70, 1, 0, 0, '', False);
  WriteLn(IntToStr(T.GetPrimitives));
  T.Font := '/nonexistent/none.ttf';
  T.Text := 'Q';
  try
    T.MakeGLTextBody;
  except
    WriteLn('no font');
  end;
  C.Free;
  T.Free;
end.
)";
    EXPECT_EQ(run(source), "");
    EXPECT_EQ(output, "Text 17 10\n10\n4\n2 1\n17 Qu\n0\nno font\n");
}

}  // namespace
}  // namespace kx::scene
