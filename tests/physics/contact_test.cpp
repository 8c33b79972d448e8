// The collision pass seen from scripts: one OnPhysContact per touching pair, the surface chosen by
// priority, changes that hold for one pair only, jointed bodies kept apart, spaces inside the
// collision space, and what the event may and may not do.
#include <gtest/gtest.h>

#include <string>

#include "physics_script.h"

namespace kx::physics {
namespace {

using testing::program;
using testing::runPhysicsScript;

// Counts the events; reports (events, priority, bounce) of the surface handed to the last one
// and (1 when that surface was the first geom's own, 0, 0).
const char* const kCountingEvent =
    "var Events: Integer; Chosen: TPhysSurface; FromFirst: Boolean;\n"
    "procedure OnPhysContact(Geom1, Geom2: TPhysGeom; var Surface: TPhysSurface);\n"
    "begin Events := Events + 1; Chosen := Surface; FromFirst := Surface.Bounce = Geom1.GetSurface.Bounce; "
    "end;\n"
    "procedure ReportEvents;\n"
    "begin Report(Vector(Events, Chosen.Priority, Chosen.Bounce)); Report(Vector(Ord(FromFirst), 0, 0)); "
    "end;\n";

std::string withSurface(const std::string& geom, int priority, const std::string& bounce) {
    return "S := " + geom + ".GetSurface; S.Priority := " + std::to_string(priority) +
           "; S.Bounce := " + bounce + "; " + geom + ".SetSurface(S);\n";
}

TEST(Contacts, TheHigherPriorityChoosesTheSurfaceAndATieTakesTheFirstGeoms) {
    const struct {
        int first, second;  // priorities in creation order
        float chosenBounce;
    } cases[] = {{5, 2, 0.25f}, {2, 5, 0.75f}, {3, 3, -1}};
    for (const auto& c : cases) {
        const testing::ScriptRun run = runPhysicsScript(
            program(std::string(kCountingEvent) + "var A, B: TPhysGeomSphere; S: TPhysSurface;",
                    "A := TPhysGeomSphere.Create(SPACE, 1); B := TPhysGeomSphere.Create(SPACE, 1);\n"
                    "B.SetPosition(Vector(0.5, 0, 0));\n" +
                        withSurface("A", c.first, "0.25") + withSurface("B", c.second, "0.75") +
                        "PhysicStep(0.01, 0.03); ReportEvents;"));
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.reports.size(), 2u);
        // Three steps, one pair: three events, however many contact points each.
        EXPECT_EQ(run.reports[0].x, 3) << c.first << " vs " << c.second;
        if (c.first != c.second) {
            EXPECT_EQ(run.reports[0].y, std::max(c.first, c.second));
            EXPECT_EQ(run.reports[0].z, c.chosenBounce);
        } else {
            EXPECT_EQ(run.reports[1].x, 1) << "a tie takes the first geom's surface";
        }
    }
}

// A procedure of the event's name that cannot take its arguments is left unconnected (and reported
// once when the events are connected), so the steps run on without it.
TEST(Contacts, AnEventProcedureThatDoesNotFitIsLeftUnconnected) {
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Calls: Integer; A, B: TPhysGeomSphere;\n"
        "procedure OnPhysContact(Geom: TPhysGeom); begin Calls := Calls + 1; end;",
        "A := TPhysGeomSphere.Create(SPACE, 1); B := TPhysGeomSphere.Create(SPACE, 1);\n"
        "B.SetPosition(Vector(0.5, 0, 0)); PhysicStep(0.01, 0.03); Report(Vector(Calls, 0, 0));"));
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].x, 0);
}

// Two balls fall on the floor; the event takes the bounce away for the first ball's pair only.
TEST(Contacts, TheEventChangesTheSurfaceOfOnePairOnly) {
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Ball1, Ball2: TPhysGeomSphere; Body1, Body2: TPhysBody; I: Integer; Top1, Top2: Single;\n"
        "procedure OnPhysContact(Geom1, Geom2: TPhysGeom; var Surface: TPhysSurface);\n"
        "begin if (Geom1 = Ball1) or (Geom2 = Ball1) then Surface.Mode := 0; end;\n"
        "function Dropped(X: Single; var Ball: TPhysGeomSphere): TPhysBody;\n"
        "begin Result := TPhysBody.Create(WORLD); Result.GetMass.SetSphere(1, 0.5);\n"
        "  Result.SetPosition(Vector(X, 1.5, 0)); Ball := TPhysGeomSphere.Create(SPACE, 0.5); "
        "Ball.SetBody(Result); end;",
        "WORLD.SetGravity(Vector(0, -9.81, 0)); TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);\n"
        "Body1 := Dropped(-3, Ball1); Body2 := Dropped(3, Ball2);\n"
        "for I := 1 to 150 do begin PhysicStep(0.01, 0.01);\n"
        "  if I > 60 then begin if Body1.GetPosition.Y > Top1 then Top1 := Body1.GetPosition.Y;\n"
        "    if Body2.GetPosition.Y > Top2 then Top2 := Body2.GetPosition.Y; end; end;\n"
        "Report(Vector(Top1, Top2, Ball1.GetSurface.Mode));"));
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_LT(run.reports[0].x, 0.55f) << "the first ball stays down";
    EXPECT_GT(run.reports[0].y, 0.7f) << "the second ball bounces";
    EXPECT_EQ(run.reports[0].z, 4) << "the stored surface keeps its bounce";
}

TEST(Contacts, GeomsOfJointedBodiesNeverTouch) {
    for (const bool jointed : {false, true}) {
        const testing::ScriptRun run = runPhysicsScript(program(
            std::string(kCountingEvent) + "var B1, B2: TPhysBody; G: TPhysGeomBox; H: TPhysJointHinge;",
            "B1 := TPhysBody.Create(WORLD); B2 := TPhysBody.Create(WORLD); B2.SetPosition(Vector(0.5, 0, "
            "0));\n"
            "G := TPhysGeomBox.Create(SPACE, 1, 1, 1); G.SetBody(B1);\n"
            "G := TPhysGeomBox.Create(SPACE, 1, 1, 1); G.SetBody(B2);\n" +
                std::string(jointed ? "H := TPhysJointHinge.Create(WORLD, nil); H.Attach(B1, B2);\n" : "") +
                "PhysicStep(0.01, 0.01); ReportEvents;"));
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.reports.at(0).x, jointed ? 0 : 1) << (jointed ? "jointed" : "free");
    }
}

// A, B in a sub-space, C in the collision space, D in a space inside the sub-space; A touches B,
// C and D, B touches D. Each of the four pairs is one event per step, as when all share one space.
TEST(Contacts, SpacesInsideTheCollisionSpaceCollideTheirContentsPairByPair) {
    for (const bool nested : {true, false}) {
        const std::string inner = nested ? "Inner" : "SPACE";
        const std::string innermost = nested ? "Innermost" : "SPACE";
        const testing::ScriptRun run = runPhysicsScript(
            program(std::string(kCountingEvent) +
                        "var Inner: TPhysHashSpace; Innermost: TPhysSimpleSpace; G: TPhysGeomSphere;",
                    "Inner := TPhysHashSpace.Create(SPACE); Innermost := TPhysSimpleSpace.Create(Inner);\n"
                    "G := TPhysGeomSphere.Create(" +
                        inner +
                        ", 1);\n"
                        "G := TPhysGeomSphere.Create(" +
                        inner +
                        ", 1); G.SetPosition(Vector(1.5, 0, 0));\n"
                        "G := TPhysGeomSphere.Create(SPACE, 1); G.SetPosition(Vector(-1.5, 0, 0));\n"
                        "G := TPhysGeomSphere.Create(" +
                        innermost +
                        ", 1); G.SetPosition(Vector(0.75, 1.2, 0));\n"
                        "PhysicStep(0.01, 0.02); ReportEvents;"));
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.reports.at(0).x, 8) << (nested ? "nested" : "flat");
    }
}

// The event frees the other geom and its body: they leave at the end of the pass, the step goes
// on and the next steps see nothing of them. Stepping or re-initialising inside the event is
// refused.
TEST(Contacts, TheEventMayFreeObjectsButNotStep) {
    const testing::ScriptRun run = runPhysicsScript(program(
        "var Floor: TPhysGeomPlane; Ball: TPhysGeomSphere; Body: TPhysBody; Events, Refused: Integer;\n"
        "procedure OnPhysContact(Geom1, Geom2: TPhysGeom; var Surface: TPhysSurface);\n"
        "begin Events := Events + 1;\n"
        "  try PhysicStep(0.01, 0.01); except Refused := Refused + 1; end;\n"
        "  try PhysicInitialize; except Refused := Refused + 1; end;\n"
        "  try WORLD.Step(0.01); except Refused := Refused + 1; end;\n"
        "  Body.Free; Ball.Free; end;",
        "Floor := TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);\n"
        "Body := TPhysBody.Create(WORLD); Ball := TPhysGeomSphere.Create(SPACE, 0.5); Ball.SetBody(Body);\n"
        "PhysicStep(0.01, 0.05); Report(Vector(Events, Refused, SPACE.GetNumGeoms));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.reports.at(0).x, 1);
    EXPECT_EQ(run.reports.at(0).y, 3);
    EXPECT_EQ(run.reports.at(0).z, 1);
}

// An error raised by the event ends the step call; the space is not left locked.
TEST(Contacts, AnErrorInTheEventEndsTheStepAndPhysicsGoesOn) {
    const testing::ScriptRun run = runPhysicsScript(
        program("var G: TPhysGeomSphere; Stop: Boolean; Events: Integer; Caught: string;\n"
                "procedure OnPhysContact(Geom1, Geom2: TPhysGeom; var Surface: TPhysSurface);\n"
                "begin Events := Events + 1; if Stop then raise Exception.Create('stop'); end;",
                "G := TPhysGeomSphere.Create(SPACE, 1); G := TPhysGeomSphere.Create(SPACE, 1);\n"
                "Stop := True; try PhysicStep(0.01, 0.05); except Caught := ExceptionToString(ExceptionType, "
                "ExceptionParam); end;\n"
                "Stop := False; G.SetPosition(Vector(0.5, 0, 0)); PhysicStep(0.01, 0.02);\n"
                "WriteLn(Caught); Report(Vector(Events, 0, 0));"));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_NE(run.output.find("stop"), std::string::npos) << run.output;
    EXPECT_EQ(run.reports.at(0).x, 3);
}

}  // namespace
}  // namespace kx::physics
