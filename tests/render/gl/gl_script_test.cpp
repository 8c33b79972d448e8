// Runs every tests/scripts/gl_*.pas in a GL context through the compiler and the engine, with the
// OpenGL interface registered as the player registers it, and compares what the script writes
// with WriteLn against the .out file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "render/gl/gl_entry_points.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "render/gl/register_gl.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "support/display.h"
#include "support/files.h"
#include "support/gl_test_window.h"
#include "support/script_run.h"

namespace kx::render {
namespace {

using kx::testing::readFile;
using kx::testing::scriptOutput;

class GLScripts : public testing::DisplayTest {
  protected:
    // An assertion that fails here ends only this method, but googletest then skips the test body,
    // so no script runs without a window. The built-in routines, `WriteLn` and GL all go into the
    // one registry that every run of the test uses.
    void SetUp() override {
        DisplayTest::SetUp();
        window = std::make_unique<testing::GLTestWindow>(64, 64);
        ASSERT_TRUE(window->ok()) << window->error();
        window->makeCurrent();
        script::registerBuiltins(registry);
        kx::testing::registerWriteLn(registry);
        registerGL(registry, handles, core::Log());
    }
    // Cleared before the window is destroyed, because the entry points are of no use without its
    // context.
    void TearDown() override {
        gl::clearEntryPoints();
        window.reset();
    }

    // Compiles and runs the source; false (with the reason recorded) when either fails.
    bool run(const std::string& source, const std::string& name) {
        const std::string error = runToError(source, name);
        EXPECT_EQ(error, "") << name;
        return error.empty();
    }
    // Compiles and runs the source; the engine error with its place ("name:line: text"), or ""
    // when the run ended without one.
    std::string runToError(const std::string& source, const std::string& name) {
        // The output buffer is shared between runs. Without clearing it, the second script of a
        // test would be compared with its own output plus that of the first.
        scriptOutput().clear();
        const kx::testing::ScriptRun run = kx::testing::runScript(source, name, registry);
        // Both parts are empty after a run without an error, which is what `run` tests for.
        return run.place + run.error;
    }

    std::unique_ptr<testing::GLTestWindow> window;
    core::HandleTable handles;
    script::Registry registry;
};

// The script's own output shows that values come back from GL, and the pixel read from the window
// shows that the clear reached the context the test made current.
TEST_F(GLScripts, CallsReachGLThroughTheRegistrations) {
    ASSERT_TRUE(run(R"(
begin
  if glGetString(GL_VERSION) <> '' then WriteLn('version');
  glEnable(GL_DEPTH_TEST);
  if glIsEnabled(GL_DEPTH_TEST) then WriteLn('enabled');
  glClearColor(0.0, 1.0, 0.0, 1.0);
  glClear(GL_COLOR_BUFFER_BIT);
  if glGetError = GL_NO_ERROR then WriteLn('no error');
end.)",
                    "calls.pas"));
    EXPECT_EQ(scriptOutput(), "version\nenabled\nno error\n");
    EXPECT_EQ(window->readBack().at(10, 10), (testing::Rgba{0, 255, 0, 255}));
}

TEST_F(GLScripts, WithoutEntryPointsCallsDoNothingAndRaiseNoError) {
    // Cleared after the registration, so the script still compiles with every name known; only the
    // calls find nothing behind them. Their results are then the empty value of their type: '',
    // False and 0.
    gl::clearEntryPoints();
    ASSERT_TRUE(run(R"(
begin
  glBindBuffer(GL_ARRAY_BUFFER, 1);
  if glGetString(GL_VERSION) = '' then WriteLn('empty');
  if not glIsBuffer(1) then WriteLn('false');
  WriteLn(IntToStr(glGenLists(1)));
end.)",
                    "missing.pas"));
    EXPECT_EQ(scriptOutput(), "empty\nfalse\n0\n");
}

TEST_F(GLScripts, AQueryIntoOneIntegerStopsTheScriptAtItsLine) {
    EXPECT_EQ(runToError(R"(var V: Integer; Viewport: array[0..3] of Integer;
begin
  glGetIntegerv(GL_VIEWPORT, AddrInt(Viewport[0]));
  WriteLn(IntToStr(Viewport[2]));
  glGetIntegerv(GL_VIEWPORT, AddrInt(V));
end.)",
                         "viewport.pas"),
              "viewport.pas:5: Exception: glGetIntegerv: argument 2 (params): the result has 16 bytes and the "
              "variable 4");
    // What was written before the error is kept: the viewport width, which equals that of the
    // window.
    EXPECT_EQ(scriptOutput(), "64\n");
}

// Each call GL would let read or write past its variable is refused; the same calls with room
// enough go through.
TEST_F(GLScripts, EveryExtentIsCheckedAgainstTheVariableItPointsInto) {
    // The refused sizes can be worked out from the calls. Four RGBA pixels take 2 * 2 * 4 = 16
    // bytes. With a pack row length of 4 the second row starts at byte 16 and needs 8 more, so 24.
    // The six floats in `Verts` make two vertices, so vertex 2 and index 5 are out of range. Each
    // failure is caught inside `Attempt`, and the `finally` parts restore the row length and close
    // `glBegin`, so a refused call does not disturb the next. The last line shows that no refusal
    // left a GL error.
    ASSERT_TRUE(run(R"(
var Three: array[0..2] of Integer; Four: array[0..3] of Integer; V3: array[0..2] of Single;
  V4: array[0..3] of Single; Verts: array of Single; Index: array of Word; One: Cardinal;
procedure Attempt(const What: String; Code: Integer);
begin
  try
    case Code of
      0: glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, AddrInt(Three[0]));
      1: glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, AddrInt(Four[0]));
      2: begin glPixelStorei(GL_PACK_ROW_LENGTH, 4);
           try glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, AddrInt(Four[0]));
           finally glPixelStorei(GL_PACK_ROW_LENGTH, 0); end; end;
      3: glLightfv(GL_LIGHT0, GL_POSITION, AddrSingle(V3[0]));
      4: glLightfv(GL_LIGHT0, GL_POSITION, AddrSingle(V4[0]));
      5: glDrawArrays(GL_POINTS, 0, 3);
      6: glDrawArrays(GL_POINTS, 0, 2);
      7: glDrawElements(GL_POINTS, 2, GL_UNSIGNED_SHORT, AddrUShort(Index[0]));
      8: begin glBegin(GL_POINTS); try glArrayElement(1); glArrayElement(2); finally glEnd; end; end;
      9: glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, AddrInt(Three[0]));
      10: glGenTextures(4, AddrUInt(One));
    end;
    WriteLn(What + ': ok');
  except
    WriteLn(What + ': ' + ExceptionParam);
  end;
end;
begin
  SetLength(Verts, 6); SetLength(Index, 2); Index[1] := 5;
  glVertexPointer(3, GL_FLOAT, 0, AddrSingle(Verts[0]));
  glEnableClientState(GL_VERTEX_ARRAY);
  Attempt('pixels into 12 bytes', 0); Attempt('pixels into 16 bytes', 1); Attempt('longer pack rows', 2);
  Attempt('light position from 3', 3); Attempt('light position from 4', 4);
  Attempt('draw 3 of 2 vertices', 5); Attempt('draw 2 of 2 vertices', 6); Attempt('index 5 of 2 vertices', 7);
  Attempt('array element 2 of 2', 8); Attempt('texture from 12 bytes', 9); Attempt('4 names into one', 10);
  glDisableClientState(GL_VERTEX_ARRAY);
  if glGetError = GL_NO_ERROR then WriteLn('no GL error');
end.)",
                    "extents.pas"));
    // Without the addresses, which vary.
    EXPECT_EQ(std::regex_replace(scriptOutput(), std::regex(" at 0x[0-9A-F]{8}"), ""),
              "pixels into 12 bytes: glReadPixels: argument 7 (pixels): 16 bytes do not fit the 12 of script storage\n"
              "pixels into 16 bytes: ok\n"
              "longer pack rows: glReadPixels: argument 7 (pixels): 24 bytes do not fit the 16 of script storage\n"
              "light position from 3: glLightfv: argument 3 (params): 16 bytes do not fit the 12 of script storage\n"
              "light position from 4: ok\n"
              "draw 3 of 2 vertices: glDrawArrays: the vertex array holds 2 vertices; vertex 2 was to be drawn\n"
              "draw 2 of 2 vertices: ok\n"
              "index 5 of 2 vertices: glDrawElements: the vertex array holds 2 vertices; vertex 5 was to be drawn\n"
              "array element 2 of 2: glArrayElement: the vertex array holds 2 vertices; vertex 2 was to be drawn\n"
              "texture from 12 bytes: glTexImage2D: argument 9 (pixels): 16 bytes do not fit the 12 of script "
              "storage\n"
              "4 names into one: glGenTextures: argument 2 (textures): 16 bytes do not fit the 4 of script storage\n"
              "no GL error\n");
}

TEST_F(GLScripts, EachScriptWritesItsExpectedOutput) {
    const std::filesystem::path folder = std::filesystem::path(KX_SOURCE_DIR) / "tests/scripts";
    int scripts = 0;
    // The order of the files is unspecified, and they all run in one context with one registry. A
    // script should therefore put back the GL state it changes and not rely on what another has
    // set.
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path path = item.path();
        // The folder is not searched recursively, and files that are not `gl_*.pas` are passed
        // over, among them the expected outputs.
        if (path.extension() != ".pas" || !path.filename().string().starts_with("gl_")) continue;
        SCOPED_TRACE(path.filename().string());
        ++scripts;
        // `run` has already recorded the failure. Going on to the next file reports every broken
        // script in one go and avoids a useless comparison of partial output.
        if (!run(readFile(path), path.filename().string())) continue;
        // The path is copied first because `replace_extension` changes the object it is called on,
        // and `path` is constant.
        EXPECT_EQ(scriptOutput(), readFile(std::filesystem::path(path).replace_extension(".out")));
    }
    // Without this, a wrong folder content or a changed file prefix would let the test pass
    // without running a script.
    EXPECT_GT(scripts, 0);
}

}  // namespace
}  // namespace kx::render
