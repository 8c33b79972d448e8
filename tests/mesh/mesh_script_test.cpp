// Triangle meshes and joint animation as scripts see them: every declaration against its C++
// signature, and Pascal programs compiled and run through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace kx::mesh {
namespace {

std::string output;

void writeLine(const std::string& text) {
    output += text + "\n";
}

class MeshScriptTest : public ::testing::Test {
  protected:
    MeshScriptTest() {
        script::registerBuiltins(reg);
        reg.function("WRITELN", writeLine, "procedure WriteLn(S: string);");
        registerMesh(reg);
        scene::registerScene(reg, core::AssetReader{}, core::Log{});
        math::registerMath(reg);
        render::registerRender(reg);
        registerTriMeshes(reg, core::AssetReader{}, core::Log{});
        output.clear();
    }

    // Compiles and runs; the engine's error text, or empty when the run ended cleanly.
    std::string run(const std::string& source) {
        const compiler::CompileResult compiled = compiler::compile(withFolder(source), "meshes.pas", reg);
        if (!compiled.bytes) return "compile: " + compiled.messages;
        script::TPSExec exec;
        script::HostBridge bridge(exec, reg);
        const auto& bytes = *compiled.bytes;
        if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return "load: " + exec.lastErrorText();
        return exec.run() ? "" : exec.lastErrorText();
    }

    static std::string withFolder(std::string source) {
        const std::string folder = std::string(KX_BINARY_DIR) + "/test-output/mesh_script";
        std::filesystem::create_directories(folder);
        for (std::size_t at; (at = source.find("%DIR%")) != std::string::npos;)
            source.replace(at, 5, folder);
        return source;
    }

    script::Registry reg;
};

TEST_F(MeshScriptTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* cls : {"TTRIMESH", "TVERTEXBUFFERMESH", "TANIMESH", "TSKINMESH"})
        EXPECT_NE(reg.findClass(cls), nullptr) << cls;
    for (const char* function : {"IKCHAIN", "IKSETUP", "IKCOMPUTE", "KXANIMATE"})
        EXPECT_NE(reg.findFunction(function), nullptr) << function;
    EXPECT_NE(reg.findClass("TOBJ")->findMember("SETJOINTANIMBYFILE"), nullptr);
}

}  // namespace
}  // namespace kx::mesh
