// Bodies and the scene objects they move: the copy after every global step, the swept box of
// the settle detection, the object's Data word, and an object destroyed under its body.
#include <gtest/gtest.h>

#include <string>

#include "physics_script.h"

namespace kx::physics {
namespace {

using testing::program;
using testing::runPhysicsScript;

const char* const kBodyAndObject = "var Body, Other: TPhysBody; Obj: TObj; R, M: TMat4f; P: TVec3f;";

TEST(SceneSync, EveryStepCopiesThePoseIntoTheObject) {
    const testing::ScriptRun run = runPhysicsScript(program(
        kBodyAndObject,
        "Obj := TObj.Create; Body := TPhysBody.Create(WORLD); Body.SetObj(Obj);\n"
        "Other := TPhysBody.Create(WORLD); Other.SetPosition(Vector(5, 5, 5));\n"
        "Body.SetPosition(Vector(1, 2, 3)); Body.SetAngularVel(Vector(0, 0, 1));\n"
        "WORLD.Step(0.5); Obj.GetPosv(P); Report(P);  { stepping the world alone copies nothing }\n"
        "PhysicStep(0.5, 0.5); Obj.GetPosv(P); Report(P); R := Body.GetRotation; Obj.GetRMatrix(M);\n"
        "Report(Vector(M[0] - R[0], M[1] - R[1], M[4] - R[4]));\n"
        "Report(Vector(R[1], Other.GetMaxPositionDifference, 0));\n"
        "if Body.GetObj = Obj then WriteLn('attached'); if Other.GetObj = nil then WriteLn('alone');"));
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.reports.size(), 4u);
    EXPECT_EQ(run.reports[0].x, 0);
    EXPECT_EQ(run.reports[1].x, 1);
    EXPECT_EQ(run.reports[1].z, 3);
    EXPECT_EQ(run.reports[2].x, 0);
    EXPECT_EQ(run.reports[2].y, 0);
    EXPECT_EQ(run.reports[2].z, 0);
    EXPECT_GT(run.reports[3].x, 0.5f) << "turned by about a radian about z";
    EXPECT_EQ(run.reports[3].y, 0) << "a body without an object has no difference";
    EXPECT_EQ(run.output, "attached\nalone\n");
}

// After a reset, one step moving the object by (0.1, -0.3, 0): a difference of 0.3.
TEST(SceneSync, TheSweptBoxMeasuresTheLargestMovement) {
    const testing::ScriptRun run = runPhysicsScript(
        program(kBodyAndObject,
                "Obj := TObj.Create; Body := TPhysBody.Create(WORLD); Body.SetObj(Obj);\n"
                "Body.SetPosition(Vector(4, 4, 4)); PhysicStep(0.1, 0.1); Body.ResetPositionDifference;\n"
                "Body.SetLinearVel(Vector(1, -3, 0)); PhysicStep(0.1, 0.1);\n"
                "Report(Vector(Body.GetMaxPositionDifference, 0, 0));\n"
                "Body.SetLinearVel(Vector(-2, 0, 0)); PhysicStep(0.1, 0.1);\n"
                "Report(Vector(Body.GetMaxPositionDifference, 0, 0));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_NEAR(run.reports.at(0).x, 0.3f, 1e-6);
    EXPECT_NEAR(run.reports.at(1).x, 0.3f, 1e-6) << "back through the box: no wider";
}

// The object's Data holds the body's handle while attached and 0 after; an object destroyed
// under its body leaves the body without an object.
TEST(SceneSync, TheObjectHoldsTheBodysHandleAndMayBeFreedFirst) {
    const testing::ScriptRun run = runPhysicsScript(
        program(kBodyAndObject + std::string(" First: TObj;"),
                "First := TObj.Create; Body := TPhysBody.Create(WORLD); Body.SetObj(First);\n"
                "if First.GetData <> 0 then WriteLn('handle'); Obj := TObj.Create; Body.SetObj(Obj);\n"
                "WriteLn(IntToStr(First.GetData)); Obj.Free; PhysicStep(0.01, 0.01);\n"
                "if Body.GetObj = nil then WriteLn('detached'); Report(Vector(Body.GetMaxPositionDifference, "
                "0, 0));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.output, "handle\n0\ndetached\n");
    EXPECT_EQ(run.reports.at(0).x, 0);
}

}  // namespace
}  // namespace kx::physics
