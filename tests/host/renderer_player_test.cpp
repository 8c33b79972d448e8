// The renderer in the real player: a compiled script builds a list object, shows it and draws the
// scene frame after frame with kxDrawScene, picking it with NEARESTOBJAT on the way.
#include "compiler/compiler.h"
#include "host/subsystems.h"
#include "player_fixture.h"
#include "support/display.h"
#include "support/image.h"

#include <gtest/gtest.h>

namespace kx::host::testing {
namespace {

class RendererPlayerTest : public kx::testing::DisplayTest {};

constexpr const char* kScene = R"(
var Quad: TDisplayList;
    Frame: Integer;
    Hit: TObj;
begin
  kxSetBackColor(0, 0, 0.5, 1);
  Quad := TDisplayList.Create;
  Quad.SetName('QUAD');
  glNewList(Quad.GetDisplayList, GL_COMPILE);
  glDisable(GL_LIGHTING);
  glColor3f(1, 0.5, 0);
  glBegin(GL_QUADS);
  glVertex3f(-1, -1, 0); glVertex3f(1, -1, 0); glVertex3f(1, 1, 0); glVertex3f(-1, 1, 0);
  glEnd;
  glEndList;
  Quad.SetBRad(1.5);
  ShowObj(Quad);
  Frame := 0;
  while True do
  begin
    Frame := Frame + 1;
    Quad.SetPos(0, 0, -6 - Frame * 0.01);
    kxDrawScene;
    if Frame = 2 then
    begin
      Hit := NearestObjAt(256, 192);
      if Hit <> nil then WriteLn('centre: ' + Hit.GetName) else WriteLn('centre: none');
      if NearestObjAt(5, 5) = nil then WriteLn('corner: none');
    end;
    SwapBuffers;
  end;
end.
)";

TEST_F(RendererPlayerTest, AScriptDrawsAndPicksTheSceneFrameAfterFrame) {
    script::Registry host;
    core::HandleTable handles;
    registerSubsystems(host, {core::Log(), core::AssetReader(), handles});
    const compiler::CompileResult compiled = compiler::compile(kScene, "scene.pas", host);
    // Stops here with the compiler's messages, because the next statement dereferences bytes.
    ASSERT_TRUE(compiled.bytes) << compiled.messages;
    // Copying by iterator range keeps any zero bytes in the compiled script.
    PlayerProcess player(std::string(compiled.bytes->begin(), compiled.bytes->end()),
                         {"LOG", "--frames", "5", "--screenshot", "{folder}/frame.png"});
    ASSERT_EQ(player.wait(), 0) << player.errorText();
    // Exact equality also fails on extra, missing or reordered lines.
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"centre: QUAD", "corner: none"}));
    const kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    // The sample points assume this width: x = 256 is its middle.
    ASSERT_EQ(frame.width, 512);
    // The script's colour (1, 0.5, 0) scales to 255, 127.5, 0, hence 128 for green.
    EXPECT_TRUE(kx::testing::pixelNear(frame, 256, 192, {255, 128, 0}));
    EXPECT_TRUE(kx::testing::pixelNear(frame, 5, 5, {0, 0, 128}));
}

}  // namespace
}  // namespace kx::host::testing
