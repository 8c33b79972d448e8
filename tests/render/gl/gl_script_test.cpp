// Runs every tests/scripts/gl_*.pas in a GL context through the compiler and the engine, with the
// OpenGL interface registered as the player registers it, and compares what the script writes
// with WriteLn against the .out file beside it.
#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "render/gl/gl_entry_points.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "render/gl/register_gl.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace kx::render {
namespace {

std::string& output() {
    static std::string text;
    return text;
}

void writeLine(const std::string& text) {
    output() += text + "\n";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GLScripts : public testing::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window = std::make_unique<testing::GLTestWindow>(64, 64);
        ASSERT_TRUE(window->ok()) << window->error();
        window->makeCurrent();
        gl::resolveEntryPoints(
            [](const char* name) { return reinterpret_cast<gl::ProcAddress>(SDL_GL_GetProcAddress(name)); });
        script::registerBuiltins(registry);
        registry.function("WRITELN", writeLine, "procedure WriteLn(S: string);");
        registerGL(registry, handles, core::Log());
    }
    void TearDown() override {
        gl::clearEntryPoints();
        window.reset();
    }

    // Compiles and runs the source; false (with the reason recorded) when either fails.
    bool run(const std::string& source, const std::string& name) {
        output().clear();
        const compiler::CompileResult compiled = compiler::compile(source, name, registry);
        EXPECT_TRUE(compiled.bytes.has_value()) << compiled.messages;
        if (!compiled.bytes) return false;
        script::TPSExec exec;
        script::HostBridge bridge(exec, registry);
        const auto& bytes = *compiled.bytes;
        const bool ok =
            exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
            exec.run();
        EXPECT_TRUE(ok) << name << ": " << exec.lastErrorText();
        return ok;
    }

    std::unique_ptr<testing::GLTestWindow> window;
    core::HandleTable handles;
    script::Registry registry;
};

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
    EXPECT_EQ(output(), "version\nenabled\nno error\n");
    EXPECT_EQ(window->readBack().at(10, 10), (testing::Rgba{0, 255, 0, 255}));
}

TEST_F(GLScripts, WithoutEntryPointsCallsDoNothingAndRaiseNoError) {
    gl::clearEntryPoints();
    ASSERT_TRUE(run(R"(
begin
  glBindBuffer(GL_ARRAY_BUFFER, 1);
  if glGetString(GL_VERSION) = '' then WriteLn('empty');
  if not glIsBuffer(1) then WriteLn('false');
  WriteLn(IntToStr(glGenLists(1)));
end.)",
                    "missing.pas"));
    EXPECT_EQ(output(), "empty\nfalse\n0\n");
}

TEST_F(GLScripts, EachScriptWritesItsExpectedOutput) {
    const std::filesystem::path folder = std::filesystem::path(KX_SOURCE_DIR) / "tests/scripts";
    int scripts = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path path = item.path();
        if (path.extension() != ".pas" || !path.filename().string().starts_with("gl_")) continue;
        SCOPED_TRACE(path.filename().string());
        ++scripts;
        if (!run(readFile(path), path.filename().string())) continue;
        EXPECT_EQ(output(), readFile(std::filesystem::path(path).replace_extension(".out")));
    }
    EXPECT_GT(scripts, 0);
}

}  // namespace
}  // namespace kx::render
