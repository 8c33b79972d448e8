// 500 boxes in stacks of five on a floor, 1,000 quick steps of 0.01 s with contacts, each body
// moving a scene object: once from a compiled script through the registered physics classes and
// global step functions, once as plain C++ on ODE (the same calls, a near callback of the same
// rule, the poses copied into an array after each step). Prints the time ratio script / plain.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <ode/ode.h>

#include "../support/ratio_reporter.h"
#include "compiler/compiler.h"
#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "math/register_math.h"
#include "math/types.h"
#include "mesh/register_mesh.h"
#include "physics/initialize.h"
#include "physics/register_physics.h"
#include "scene/register_scene.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace {

using namespace kx;

// Compares a rigid-body simulation driven by a compiled script with the same simulation written
// directly against ODE. Each timed iteration on either side sets up its scene, places 500 boxes in
// a 10 by 10 grid of stacks and takes 1,000 steps. In the plain version a step collects contacts
// through nearCallback, advances the world, clears the contacts and copies the poses. The
// constants here drive only the plain version: the script holds the same numbers as literals and
// must be changed with them.
constexpr int kBodies = 500;
constexpr int kSteps = 1000;

const char* const kScript = R"(
var WORLD: TPhysWorld; SPACE: TPhysSpace; CONTACTGROUP: TPhysJointGroup;
  I: Integer; Body: TPhysBody; Box: TPhysGeomBox; Obj: TObj;
begin
  WORLD.SetGravity(Vector(0, -9.81, 0));
  TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);
  for I := 0 to 499 do begin
    Body := TPhysBody.Create(WORLD);
    Body.GetMass.SetBox(1, 0.5, 0.5, 0.5);
    Body.SetPosition(Vector((I mod 10) * 0.6, 0.26 + (I div 100) * 0.52, ((I div 10) mod 10) * 0.6));
    Box := TPhysGeomBox.Create(SPACE, 0.5, 0.5, 0.5);
    Box.SetBody(Body);
    Obj := TObj.Create;
    Body.SetObj(Obj);
  end;
  for I := 1 to 1000 do PhysicQuickStep(0.01, 0.01);
end.
)";

const script::Registry& registry() {
    static core::HandleTable handles;
    static script::Registry* reg = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        mesh::registerMesh(*r);
        scene::registerScene(*r, core::AssetReader(), core::Log());
        math::registerMath(*r);
        physics::registerPhysics(*r, handles, core::Log());
        return r;
    }();
    return *reg;
}

void ScriptBoxes(benchmark::State& state) {
    const compiler::CompileResult compiled = compiler::compile(kScript, "boxes.pas", registry());
    if (!compiled.bytes) {
        state.SkipWithError(compiled.messages.c_str());
        return;
    }
    const std::string bytes(compiled.bytes->begin(), compiled.bytes->end());
    for (auto _ : state) {
        physics::PhysicInitialize();
        script::TPSExec exec;
        script::HostBridge bridge(exec, registry());
        if (!exec.load(bytes)) {
            state.SkipWithError(exec.lastErrorText().c_str());
            return;
        }
        // Binds the published physics objects to the script's variables by name, which needs the
        // program loaded and must come before run.
        physics::publishPhysics([&](std::string_view name, core::TObject* object) {
            script::setVariableToObject(exec, name, object);
        });
        if (!exec.run()) state.SkipWithError(exec.lastErrorText().c_str());
    }
}

struct Pose {
    math::TVec3f position;
    // ODE stores a rotation as three rows of four values, the fourth being padding.
    float rotation[12];
};

struct PlainScene {
    dWorldID world;
    dJointGroupID group;
    dSurfaceParameters surface{};
};

void nearCallback(void* data, dGeomID o1, dGeomID o2) {
    auto& scene = *static_cast<PlainScene*>(data);
    const dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
    // Bodies already connected by a joint other than a contact don't collide. The plane has no
    // body, so the test needs both to be non-null.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    dContact contacts[32];
    // Only the geom part of each contact is filled, so the stride is the size of the whole
    // dContact; at most 32 points come back.
    const int count = dCollide(o1, o2, 32, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < count; ++i) {
        // The surface must be set before the joint is created, which copies the contact.
        contacts[i].surface = scene.surface;
        dJointAttach(dJointCreateContact(scene.world, scene.group, &contacts[i]), b1, b2);
    }
}

void PlainBoxes(benchmark::State& state) {
    for (auto _ : state) {
        // The quick step orders its constraints at random, so resetting the seed makes the
        // iterations repeat.
        dRandSetSeed(0);
        PlainScene scene{dWorldCreate(), dJointGroupCreate(0)};
        scene.surface.mode = dContactBounce;
        scene.surface.mu = dInfinity;
        scene.surface.bounce = 0.5f;
        scene.surface.bounce_vel = 0.1f;
        const dSpaceID space = dHashSpaceCreate(nullptr);
        dWorldSetGravity(scene.world, 0, -9.81f, 0);
        dCreatePlane(space, 0, 1, 0, 0);
        std::vector<dBodyID> bodies;
        for (int i = 0; i < kBodies; ++i) {
            const dBodyID body = dBodyCreate(scene.world);
            dMass mass;
            dMassSetBox(&mass, 1, 0.5f, 0.5f, 0.5f);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, static_cast<float>((i % 10) * 0.6L),
                             static_cast<float>(0.26L + (i / 100) * 0.52L),
                             static_cast<float>(((i / 10) % 10) * 0.6L));
            dGeomSetBody(dCreateBox(space, 0.5f, 0.5f, 0.5f), body);
            bodies.push_back(body);
        }
        std::vector<Pose> poses(kBodies);
        for (int step = 0; step < kSteps; ++step) {
            // Contacts have to exist before the step that uses them, and emptying the group
            // afterwards stops them from piling up and acting again in the next step.
            dSpaceCollide(space, &scene, nearCallback);
            dWorldQuickStep(scene.world, 0.01f);
            dJointGroupEmpty(scene.group);
            for (int i = 0; i < kBodies; ++i) {
                const dReal* p = dBodyGetPosition(bodies[i]);
                const dReal* r = dBodyGetRotation(bodies[i]);
                poses[i].position = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                     static_cast<float>(p[2])};
                for (int k = 0; k < 12; ++k)
                    poses[i].rotation[k] = static_cast<float>(r[k]);
            }
        }
        benchmark::DoNotOptimize(poses.data());
        dJointGroupDestroy(scene.group);
        // Destroying the space also destroys the geoms in it, and destroying the world its bodies.
        dSpaceDestroy(space);
        dWorldDestroy(scene.world);
    }
}

BENCHMARK(ScriptBoxes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PlainBoxes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    kx::physics::PhysicInitialize();
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Real);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    // The fixed iteration count and the real-time setting are part of the names to look up, so
    // they must match the registrations above.
    reporter.printRatio("500 boxes x 1000 steps  script / plain ODE", "ScriptBoxes/iterations:3/real_time",
                        "PlainBoxes/iterations:3/real_time");
    kx::physics::endPhysics();
    return 0;
}
