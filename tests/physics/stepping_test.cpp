// The global step functions: how the step size is clamped and how many steps a call makes, read
// from a free body falling under gravity 10 from rest (after n steps of h: y = -10 h^2 n (n + 1) / 2).
#include <gtest/gtest.h>

#include <string>

#include "physics_script.h"

namespace kx::physics {
namespace {

using testing::program;
using testing::runPhysicsScript;

float fallAfter(int steps, double size) {
    return static_cast<float>(-10 * size * size * steps * (steps + 1) / 2);
}

TEST(Stepping, StepSizesAreClampedToTheMaximumAndTheDuration) {
    const struct {
        const char* calls;
        float y;
    } cases[] = {
        {"PhysicStep(0.02, 0.05)", fallAfter(3, 0.02)},
        {"PhysicStep(0, 0.05)", fallAfter(1, 0.05)},  // the maximum 0.1, clamped to the duration
        {"PhysicStep(-1, 0.05)", fallAfter(1, 0.05)},
        {"PhysicStep(0.5, 0.25)", fallAfter(3, 0.1)},
        {"PhysicStep(0.02, 0)", 0},
        {"PhysicQuickStep(0.02, 0.05)", fallAfter(3, 0.02)},
        {"PhysicStepFast(0.02, 5)", fallAfter(1, 0.02)},
        {"PhysicStepFast(0.5, 5)", fallAfter(1, 0.1)},
        {"PhysicSetMaxTimeStep(0.01); PhysicStep(0, 0.03)", fallAfter(3, 0.01)},
        {"PhysicSetMaxTimeStep(0); PhysicStep(0.02, 0.05)", 0},  // no step, and no endless loop
    };
    for (const auto& c : cases) {
        const testing::ScriptRun run = runPhysicsScript(
            program("var Body: TPhysBody;",
                    std::string("WORLD.SetGravity(Vector(0, -10, 0)); Body := TPhysBody.Create(WORLD);\n") +
                        c.calls + "; PhysicSetMaxTimeStep(0.1); Report(Body.GetPosition);"));
        ASSERT_TRUE(run.ok) << c.calls << ": " << run.error;
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_NEAR(run.reports[0].y, c.y, 1e-6) << c.calls;
    }
}

TEST(Stepping, TheFastStepLeavesTheWorldsOwnIterationCount) {
    const testing::ScriptRun run = runPhysicsScript(
        program("",
                "WORLD.SetQuickStepNumIterations(17); PhysicStepFast(0.01, 3); WORLD.StepFast1(0.01, 4);\n"
                "WORLD.SetAutoEnableDepthSF1(9);\n"
                "Report(Vector(WORLD.GetQuickStepNumIterations, WORLD.GetAutoEnableDepthSF1, 0));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.reports.at(0).x, 17);
    EXPECT_EQ(run.reports.at(0).y, 9);
}

TEST(Stepping, StepsNeedTheProcessWorld) {
    const testing::ScriptRun run = runPhysicsScript(program("", "WORLD.Free; PhysicStep(0.01, 0.01);"));
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.error.find("there is no physics world"), std::string::npos) << run.error;
}

}  // namespace
}  // namespace kx::physics
