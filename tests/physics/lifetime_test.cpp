// What becomes of wrappers whose ODE objects go by other means than their own Free: a
// re-initialisation, the cleanup of a space or transform, the emptying of a joint group. They
// stay safe to free, and using them is a catchable error.
#include <gtest/gtest.h>

#include <string>

#include "physics_script.h"

namespace kx::physics {
namespace {

using testing::program;
using testing::runPhysicsScript;

// Calls Use (an expression statement on a wrapper) and writes 'refused' when it raises.
std::string refusal(const std::string& use) {
    // The raise skips the WriteLn('allowed') that follows the use, so each call adds exactly one
    // line to the script's output. The fragment ends in a semicolon and a newline, which lets
    // calls be joined with + and mixed with other statements; the order of the calls is the order
    // of the lines in the expected text.
    return "try " + use + "; WriteLn('allowed'); except WriteLn('refused'); end;\n";
}

// The harness has already initialised physics once, so the PhysicInitialize inside the script is
// the second one and runs while a body, a geom in a nested space, a grouped joint and an extra
// world exist. The old wrappers are then freed to show that closed ones accept it. WORLD and SPACE
// are used again without being published anew, so those script variables must still refer to
// working objects.
TEST(Lifetime, AReinitialisationClosesOldWrappersAndKeepsTheProcessObjects) {
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Body: TPhysBody; Ball: TPhysGeomSphere; Hinge: TPhysJointHinge; Inner: TPhysSimpleSpace; W: "
        "TPhysWorld;",
        "W := TPhysWorld.Create; Body := TPhysBody.Create(WORLD); Inner := TPhysSimpleSpace.Create(SPACE);\n"
        "Ball := TPhysGeomSphere.Create(Inner, 1); Ball.SetBody(Body);\n"
        "Hinge := TPhysJointHinge.Create(WORLD, CONTACTGROUP); Hinge.Attach(Body, nil);\n"
        "if not PhysicInitialize then WriteLn('failed');\n" +
            refusal("Body.GetPosition") + refusal("Ball.GetRadius") + refusal("Hinge.GetAngle") +
            refusal("Inner.GetNumGeoms") + refusal("W.GetCFM") +
            "Hinge.Free; Ball.Free; Inner.Free; Body.Free; W.Free;\n"
            "Body := TPhysBody.Create(WORLD); Ball := TPhysGeomSphere.Create(SPACE, 1); Ball.SetBody(Body);\n"
            "PhysicStep(0.01, 0.01); WriteLn(IntToStr(SPACE.GetNumGeoms));"));
    ASSERT_TRUE(run.ok) << run.error;
    // The five refusals belong to Body, Ball, Hinge, Inner and W in that order. The 1 is the
    // sphere made after the re-initialisation; had Inner stayed in SPACE, the count would be 2. A
    // failed initialisation would add a 'failed' line and break the match.
    EXPECT_EQ(run.output, "refused\nrefused\nrefused\nrefused\nrefused\n1\n");
}

TEST(Lifetime, CleanupOfASpaceOrTransformTakesTheGeomsInside) {
    for (const int cleanup : {0, 1}) {
        const std::string mode = std::to_string(cleanup);
        // Free sits in the space and Held in the transform. Held is created with nil because ODE
        // wants a geom inside a transform to belong to no space. Both containers go before the
        // geoms are used, and the closing step runs once all four wrappers have been freed.
        const testing::ScriptRun run = runPhysicsScript(
            program("var Inner: TPhysSimpleSpace; Held, Free: TPhysGeomSphere; T: TPhysGeomTransform;",
                    "Inner := TPhysSimpleSpace.Create(SPACE); Inner.SetCleanup(" + mode +
                        ");\n"
                        "Free := TPhysGeomSphere.Create(Inner, 1);\n"
                        "T := TPhysGeomTransform.Create(SPACE); T.SetCleanup(" +
                        mode +
                        ");\n"
                        "Held := TPhysGeomSphere.Create(nil, 1); T.SetGeom(Held);\n"
                        "Inner.Free; T.Free;\n" +
                        refusal("Free.GetRadius") + refusal("Held.GetRadius") +
                        "Free.Free; Held.Free; PhysicStep(0.01, 0.01);"));
        ASSERT_TRUE(run.ok) << run.error;
        // With cleanup 1 the containers destroy their geoms, so both reads raise; with cleanup 0
        // the geoms outlive them and both reads succeed.
        EXPECT_EQ(run.output, cleanup != 0 ? "refused\nrefused\n" : "allowed\nallowed\n")
            << "cleanup " << cleanup;
    }
}

// The other way round: a geom freed while a transform holds it leaves the transform empty.
TEST(Lifetime, AFreedGeomLeavesItsTransform) {
    // Held is freed while T still sits in SPACE, and Other gives the step a second geom beside the
    // empty transform. A step or a T.Free that failed on the missing geom would show in run.ok,
    // since neither writes a line.
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Held, Other: TPhysGeomSphere; T: TPhysGeomTransform;",
        "T := TPhysGeomTransform.Create(SPACE); Held := TPhysGeomSphere.Create(nil, 1); T.SetGeom(Held);\n"
        "Other := TPhysGeomSphere.Create(SPACE, 1); Held.Free;\n"
        "if T.GetGeom = nil then WriteLn('empty'); PhysicStep(0.01, 0.01); T.Free;"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.output, "empty\n");
}

TEST(Lifetime, EmptyingAJointGroupEndsItsJoints) {
    // Ball belongs to Group and Kept to none, and both hang on the same body, so the joint count
    // tells which of them Group.Empty ended. Ball is freed after its joint has gone, which must
    // not end the joint a second time.
    const testing::ScriptRun run = runPhysicsScript(
        program("var Group: TPhysJointGroup; Ball: TPhysJointBall; Kept: TPhysJointBall; Body: TPhysBody;",
                "Group := TPhysJointGroup.Create(0); Body := TPhysBody.Create(WORLD);\n"
                "Ball := TPhysJointBall.Create(WORLD, Group); Kept := TPhysJointBall.Create(WORLD, nil);\n"
                "Ball.Attach(Body, nil); Kept.Attach(Body, nil);\n"
                "WriteLn(IntToStr(Body.GetNumJoints)); Group.Empty; WriteLn(IntToStr(Body.GetNumJoints));\n" +
                    refusal("Ball.GetAnchor") +
                    "Ball.Free; Group.Free; Kept.Free; WriteLn(IntToStr(Body.GetNumJoints));"));
    ASSERT_TRUE(run.ok) << run.error;
    // The count goes from 2 to 1 when the group is emptied, the anchor of the ended joint is
    // refused, and freeing Kept brings the count to 0.
    EXPECT_EQ(run.output, "2\n1\nrefused\n0\n");
}

// Freeing a body leaves its geoms and joints without it; GetBody answers nil.
TEST(Lifetime, AFreedBodyLeavesItsGeomsAndJoints) {
    // Comparing with Body checks identity: GetBody has to give back the same wrapper the script
    // attached, not another one for the same body. The last step runs with a geom and a hinge that
    // have lost their body.
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Body: TPhysBody; Ball: TPhysGeomSphere; Hinge: TPhysJointHinge;",
        "Body := TPhysBody.Create(WORLD); Ball := TPhysGeomSphere.Create(SPACE, 1); Ball.SetBody(Body);\n"
        "Hinge := TPhysJointHinge.Create(WORLD, nil); Hinge.Attach(Body, nil);\n"
        "if Ball.GetBody = Body then WriteLn('attached'); if Hinge.GetBody(0) = Body then "
        "WriteLn('jointed');\n"
        "Body.Free; if Ball.GetBody = nil then WriteLn('free'); if Hinge.GetBody(0) = nil then "
        "WriteLn('loose');\n"
        "PhysicStep(0.01, 0.01);"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.output, "attached\njointed\nfree\nloose\n");
}

// GetJoint hands out a handle (never an address), 0 past the last joint.
TEST(Lifetime, JointsReadFromABodyAreHandles) {
    // The handle shows as a negative number, which the script tests with < 0, and asking twice for
    // the same joint must give the same value. The body has one joint, so index 1 is already past
    // the end.
    const testing::ScriptRun run =
        runPhysicsScript(program("var Body: TPhysBody; Hinge: TPhysJointHinge;",
                                 "Body := TPhysBody.Create(WORLD); Hinge := TPhysJointHinge.Create(WORLD, "
                                 "nil); Hinge.Attach(Body, nil);\n"
                                 "if Body.GetJoint(0) < 0 then WriteLn('handle'); if Body.GetJoint(0) = "
                                 "Body.GetJoint(0) then WriteLn('same');\n"
                                 "WriteLn(IntToStr(Body.GetJoint(1)));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.output, "handle\nsame\n0\n");
}

// ODE's own argument checks become script errors instead of ending the process.
TEST(Lifetime, ArgumentsODERefusesAreCatchableErrors) {
    // The refused uses are a negative radius, a position for a plane (which ODE does not let be
    // placed), a geom that is already in a space, a nil geom, a geom wrapper without an ODE
    // object, too many motor axes and too deep a quad tree.
    const testing::ScriptRun run = runPhysicsScript(program(
        "var G: TPhysGeomSphere; P: TPhysGeomPlane; B: TPhysGeom; M: TPhysJointAMotor;",
        refusal("G := TPhysGeomSphere.Create(SPACE, -1)") +
            "P := TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);\n" + refusal("P.SetPosition(Vector(1, 2, 3))") +
            "G := TPhysGeomSphere.Create(SPACE, 1);\n" + refusal("SPACE.Add(G)") + refusal("SPACE.Add(nil)") +
            "B := TPhysGeom.Create;\n" + refusal("B.GetPosition") + refusal("B.GetSurface") +
            "M := TPhysJointAMotor.Create(WORLD, nil);\n" + refusal("M.SetNumAxes(7)") +
            refusal("TPhysQuadTreeSpace.Create(SPACE, Vector(0, 0, 0), Vector(10, 10, 10), 40)")));
    ASSERT_TRUE(run.ok) << run.error;
    // The sixth line is the one 'allowed': a bare TPhysGeom can answer GetSurface although it has
    // no position to give.
    EXPECT_EQ(run.output, "refused\nrefused\nrefused\nrefused\nrefused\nallowed\nrefused\nrefused\n");
}

}  // namespace
}  // namespace kx::physics
