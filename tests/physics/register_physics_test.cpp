/*
 * Checks the physics registration from two sides: the declarations as they stand in a registry,
 * and a small script that uses the registered classes. The first test builds its own registry,
 * with the other modules registered ahead of physics, and the second goes through the shared
 * script harness.
 */
#include "physics/register_physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "physics_script.h"
#include "scene/register_scene.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"

namespace kx::physics {
namespace {

using testing::program;
using testing::runPhysicsScript;

TEST(RegisterPhysics, EveryDeclarationMatchesItsSignature) {
    script::Registry reg;
    // Physics keeps the table for the rest of the process.
    static core::HandleTable handles;
    script::registerBuiltins(reg);
    mesh::registerMesh(reg);
    scene::registerScene(reg, core::AssetReader(), core::Log());
    math::registerMath(reg);
    registerPhysics(reg, handles, core::Log());
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(reg.problems(), std::vector<std::string>{});
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* name :
         {"TPHYSWORLD",        "TPHYSSIMPLESPACE",    "TPHYSHASHSPACE",    "TPHYSQUADTREESPACE",
          "TPHYSJOINTGROUP",   "TPHYSMASS",           "TPHYSBODY",         "TPHYSJOINTAMOTOR",
          "TPHYSJOINTBALL",    "TPHYSJOINTFIXED",     "TPHYSJOINTHINGE",   "TPHYSJOINTHINGE2",
          "TPHYSJOINTSLIDER",  "TPHYSJOINTUNIVERSAL", "TPHYSJOINTPLANE2D", "TPHYSGEOM",
          "TPHYSGEOMSPHERE",   "TPHYSGEOMBOX",        "TPHYSGEOMPLANE",    "TPHYSGEOMCCYLINDER",
          "TPHYSGEOMCYLINDER", "TPHYSGEOMCONE",       "TPHYSGEOMRAY",      "TPHYSGEOMTERRAINY",
          "TPHYSGEOMTERRAINZ", "TPHYSGEOMTRANSFORM",  "TPHYSGEOMTRIMESH"})
        EXPECT_NE(reg.findClass(name), nullptr) << name;
}

// The sphere is alone in SPACE, so gravity is all that acts on it.
TEST(RegisterPhysics, ASphereFallsInTheProcessWorld) {
    const testing::ScriptRun run = runPhysicsScript(
        program("var Body: TPhysBody; Ball: TPhysGeomSphere;",
                "WORLD.SetGravity(Vector(0, -10, 0)); Body := TPhysBody.Create(WORLD);\n"
                "Ball := TPhysGeomSphere.Create(SPACE, 0.5); Ball.SetBody(Body);\n"
                "PhysicStep(0.01, 0.01); Report(Body.GetPosition); Report(Body.GetLinearVel);"));
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.reports.size(), 2u);
    // The velocity is updated first, to -10 * 0.01 = -0.1, and the position then moves with the
    // new velocity, by -0.1 * 0.01 = -0.001. Updating the position first would leave it at 0. The
    // script reports the position before the velocity, hence index 1 here.
    EXPECT_FLOAT_EQ(run.reports[1].y, -0.1f);
    EXPECT_FLOAT_EQ(run.reports[0].y, -0.001f);
}

}  // namespace
}  // namespace kx::physics
