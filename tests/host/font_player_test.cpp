// Bitmap fonts in the real player: a compiled script loads a font made by `kx font`, writes text
// with it, keys its background out, and the screenshot shows the glyphs.
#include "compiler/compiler.h"
#include "font_fixture.h"
#include "host/subsystems.h"
#include "player_fixture.h"
#include "support/display.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/wait.h>

namespace kx::host::testing {
namespace {

class FontPlayerTest : public kx::testing::DisplayTest {};

std::string compileScript(const std::string& source) {
    script::Registry host;
    core::HandleTable handles;
    registerSubsystems(host, {core::Log(), core::AssetReader(), handles});
    const compiler::CompileResult compiled = compiler::compile(source, "fonts.pas", host);
    EXPECT_TRUE(compiled.bytes) << compiled.messages;
    return compiled.bytes ? std::string(compiled.bytes->begin(), compiled.bytes->end()) : std::string();
}

// Writes "Hello" plainly at (16, 300) and, after keying black out, "Hi", a line break and "Hi" at
// twice the size from (16, 150), in window pixels from the bottom left; one texture unit is one
// picture width (height) of pixels, so glyphs appear at their own size.
std::string fontScript(const TestFont& font) {
    const double w = font.atlas.width, h = font.atlas.height;
    std::string source = R"(
var Index: Byte;
begin
  WriteLn('first ' + IntToStr(FontLoad('{0}', '{1}')));
  WriteLn('missing ' + IntToStr(FontLoad('{0}.none', '{1}')));
  Index := FontLoad('{0}', '{1}');
  WriteLn('second ' + IntToStr(Index));
  FontActivate(7);
  if FontGetTexture = nil then WriteLn('no font 7');
  FontActivate(Index);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity;
  glOrtho(0, {2}, 0, {3}, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity;
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glTranslatef({4}, {5}, 0);
  Write('Hello');
  FontSetTransparentColor(0, 0, 0);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5);
  glLoadIdentity;
  glTranslatef({4}, {6}, 0);
  FontSetScale(2, 2);
  Write('Hi' + Chr(13) + 'Hi');
  SwapBuffers;
end.
)";
    const std::map<std::string, std::string> values = {
        {"{0}", font.picture},           {"{1}", font.metrics},           {"{2}", std::to_string(512 / w)},
        {"{3}", std::to_string(384 / h)}, {"{4}", std::to_string(16 / w)}, {"{5}", std::to_string(300 / h)},
        {"{6}", std::to_string(150 / h)}};
    for (const auto& [key, value] : values)
        for (std::size_t at; (at = source.find(key)) != std::string::npos;) source.replace(at, key.size(), value);
    return source;
}

TEST_F(FontPlayerTest, ScriptWritesWithAFontMadeByTheFontMakerAndKeysItsBackgroundOut) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const TestFont font = TestFont::make(40);
    // The files the player reads are the ones `kx font` writes for the same options.
    const std::string kx = std::string(KX_BINARY_DIR) + "/bin/kx";
    const std::string base = font.picture.substr(0, font.picture.size() - 4);
    const std::string command =
        "'" + kx + "' font --face " + kDejaVuSans + " --size 40 --mono -o '" + base + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(kx::testing::readPng(font.picture).rgba, font.atlas.rgba);

    PlayerProcess player(compileScript(fontScript(font)), {"LOG", "--screenshot", "{folder}/frame.png"});
    ASSERT_EQ(player.wait(), 0) << player.errorText();
    EXPECT_EQ(player.logLines(), (std::vector<std::string>{"first 0", "FontLoad: " + font.picture + ".none not found",
                                                           "missing 1", "second 1", "no font 7"}));
    const kx::testing::Image frame = kx::testing::readPng(player.folder() + "/frame.png");
    ASSERT_EQ(frame.height, 384);
    const auto ink = font.texelOf('H', true), paper = font.texelOf('H', false);
    const auto at = [&](std::pair<int, int> texel, int x, int y, int scale) {
        const auto [px, py] = font.screenOf('H', texel, x, y, frame.height, scale);
        return frame.at(px, py);
    };
    using kx::testing::Rgba;
    const Rgba white{255, 255, 255}, black{0, 0, 0}, blue{0, 0, 255};
    EXPECT_EQ(at(ink, 16, 300, 1), white);
    EXPECT_EQ(at(paper, 16, 300, 1), black);
    EXPECT_EQ(at(ink, 16, 150, 2), white);
    EXPECT_EQ(at(paper, 16, 150, 2), blue);
    // The second line drops by the carriage character's cell height, doubled.
    const int line = 2 * font.atlas.lineHeight;
    EXPECT_EQ(at(ink, 16, 150 - line, 2), white);
    EXPECT_EQ(at(paper, 16, 150 - line, 2), blue);
}

}  // namespace
}  // namespace kx::host::testing
