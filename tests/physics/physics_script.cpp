#include "physics_script.h"

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "physics/initialize.h"
#include "physics/register_physics.h"
#include "scene/register_scene.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace kx::physics::testing {

namespace {

ScriptRun* current = nullptr;

void writeLine(const std::string& text) {
    if (current != nullptr) current->output += text + "\n";
}

void report(const math::TVec3f& v) {
    if (current != nullptr) current->reports.push_back(v);
}

core::HandleTable& handles() {
    static core::HandleTable table;
    return table;
}

const script::Registry& registry() {
    static script::Registry* reg = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        mesh::registerMesh(*r);
        scene::registerScene(*r, core::AssetReader(), core::Log());
        math::registerMath(*r);
        registerPhysics(*r, handles(), core::Log());
        r->function("WRITELN", writeLine, "procedure WriteLn(S: string);");
        r->function("REPORT", report, "procedure Report(const V: TVec3f);");
        return r;
    }();
    return *reg;
}

}  // namespace

std::string program(std::string_view declarations, std::string_view statements) {
    return "var WORLD: TPhysWorld; SPACE: TPhysSpace; CONTACTGROUP: TPhysJointGroup;\n" +
           std::string(declarations) + "\nbegin\n" + std::string(statements) + "\nend.\n";
}

ScriptRun runPhysicsScript(std::string_view source) {
    ScriptRun run;
    const compiler::CompileResult compiled = compiler::compile(source, "physics_test.pas", registry());
    if (!compiled.bytes) {
        run.error = compiled.messages;
        return run;
    }
    EXPECT_TRUE(PhysicInitialize());
    script::TPSExec exec;
    script::HostBridge bridge(exec, registry());
    const auto& bytes = *compiled.bytes;
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        run.error = exec.lastErrorText();
        return run;
    }
    publishPhysics([&](std::string_view name, core::TObject* object) {
        script::setVariableToObject(exec, name, object);
    });
    connectContactEvent(exec);
    current = &run;
    run.ok = exec.run();
    current = nullptr;
    disconnectContactEvent();
    if (!run.ok) run.error = exec.lastErrorText();
    return run;
}

}  // namespace kx::physics::testing
