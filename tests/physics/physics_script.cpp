/*
 * Runs a test script against one shared registry and collects its outcome, its text output and the
 * vectors it reports. Physics is initialised and its objects published in the set-up callback,
 * before the script's statements run. Reports reach the result through a file-level pointer, so
 * runs must not be nested or made in parallel.
 */
#include "physics_script.h"

#include <gtest/gtest.h>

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
#include "support/script_run.h"

namespace kx::physics::testing {

namespace {

ScriptRun* current = nullptr;

void report(const math::TVec3f& v) {
    if (current != nullptr) current->reports.push_back(v);
}

// A function-local static keeps the table alive between runs, as the registry built from it is
// shared by them.
core::HandleTable& handles() {
    static core::HandleTable table;
    return table;
}

const script::Registry& registry() {
    // Built on first use and never deleted, so it outlasts each run that refers to it.
    static script::Registry* reg = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        mesh::registerMesh(*r);
        scene::registerScene(*r, core::AssetReader(), core::Log());
        math::registerMath(*r);
        registerPhysics(*r, handles(), core::Log());
        kx::testing::registerWriteLn(*r);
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
    kx::testing::scriptOutput().clear();
    // The pointer refers to a local, so it is set just for the run and cleared before the function
    // returns.
    current = &run;
    const kx::testing::ScriptRun outcome =
        kx::testing::runScript(source, "physics_test.pas", registry(), [](script::TPSExec& exec) {
            // Initialisation comes first because publishing hands over the objects it creates.
            EXPECT_TRUE(PhysicInitialize());
            publishPhysics([&](std::string_view name, core::TObject* object) {
                script::setVariableToObject(exec, name, object);
            });
            connectContactEvent(exec);
        });
    current = nullptr;
    disconnectContactEvent();
    run.ok = outcome.ok;
    run.error = outcome.error;
    run.output = kx::testing::scriptOutput();
    return run;
}

}  // namespace kx::physics::testing
