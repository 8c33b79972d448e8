// Scenes run from a script through the registered classes and the same scenes built directly on
// ODE by plain C++ (the same calls with the same float32 inputs) end in the same states.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <ode/ode.h>

#include "math/types.h"
#include "physics_script.h"

namespace kx::physics {
namespace {

using math::TVec3f;
using testing::program;
using testing::runPhysicsScript;

// The plain ODE program: a world, a hash space and a contact group, with the collision rule of
// the step functions and the geoms' default surface.
class ReferenceScene {
  public:
    ReferenceScene() {
        // ODE's quick step shuffles its constraints with this generator, so a state left by an
        // earlier run would change the results.
        dRandSetSeed(0);
        world = dWorldCreate();
        space = dHashSpaceCreate(nullptr);
        group = dJointGroupCreate(0);
        // The contact does not slip (infinite friction) and gives back half the approach speed,
        // provided that speed is above 0.1.
        surface.mode = dContactBounce;
        surface.mu = dInfinity;
        surface.bounce = 0.5f;
        surface.bounce_vel = 0.1f;
    }
    ~ReferenceScene() {
        // The contact joints go before the world whose bodies they join. The space takes its geoms
        // with it, and the world its bodies and remaining joints, so the scenes below destroy
        // nothing themselves.
        dJointGroupDestroy(group);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }

    void step(float size, bool quick) {
        // Collision comes first because the contact joints it creates have to exist when the world
        // is stepped.
        dSpaceCollide(space, this, &ReferenceScene::nearCallback);
        if (quick)
            dWorldQuickStep(world, size);
        else
            dWorldStep(world, size);
        // Contacts hold for one step; without this they would pile up and keep pushing bodies at
        // places where they no longer touch.
        dJointGroupEmpty(group);
    }

    dBodyID body(float x, float y, float z) {
        const dBodyID b = dBodyCreate(world);
        dBodySetPosition(b, x, y, z);
        return b;
    }

    static void report(std::vector<TVec3f>& out, const dReal* v) {
        // dReal may be float or double depending on how ODE was built, so each component is
        // narrowed to the Single precision the script reports in.
        out.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    }

    dWorldID world;
    dSpaceID space;
    dJointGroupID group;
    dSurfaceParameters surface{};

  private:
    static void nearCallback(void* data, dGeomID o1, dGeomID o2) {
        auto& scene = *static_cast<ReferenceScene*>(data);
        const dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
        // Bodies linked by a joint other than a contact do not collide with each other. A static
        // geom such as the plane has no body, hence the null tests before the call.
        if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
        dContact contacts[32];
        // dCollide fills just the geom part of each entry; the stride of a whole dContact makes it
        // step over the surface, which the loop sets before the joint is created. At most 32
        // contacts are taken per pair. A null body attaches the joint to the static world.
        const int count = dCollide(o1, o2, 32, &contacts[0].geom, sizeof(dContact));
        for (int i = 0; i < count; ++i) {
            contacts[i].surface = scene.surface;
            dJointAttach(dJointCreateContact(scene.world, scene.group, &contacts[i]), b1, b2);
        }
    }
};

void expectSameStates(const std::vector<TVec3f>& script, const std::vector<TVec3f>& reference) {
    // Ends this helper on a mismatch, so the loop cannot read past the shorter list.
    ASSERT_EQ(script.size(), reference.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        // EXPECT_FLOAT_EQ allows a difference of 4 units in the last place, so the two runs must
        // agree almost bit for bit, not merely follow a similar path.
        EXPECT_FLOAT_EQ(script[i].x, reference[i].x) << "report " << i;
        EXPECT_FLOAT_EQ(script[i].y, reference[i].y) << "report " << i;
        EXPECT_FLOAT_EQ(script[i].z, reference[i].z) << "report " << i;
    }
}

// Runs the script and the reference, in that order (each starts ODE's random generator at 0);
// gives the script's reports.
std::vector<TVec3f> compare(const std::string& source,
                            const std::function<void(std::vector<TVec3f>&)>& reference) {
    const testing::ScriptRun run = runPhysicsScript(source);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that gives one back.
    EXPECT_TRUE(run.ok) << run.error;
    std::vector<TVec3f> expected;
    reference(expected);
    // Two empty lists would compare as equal, so a reference that reports nothing has to fail
    // here.
    EXPECT_FALSE(expected.empty());
    expectSameStates(run.reports, expected);
    return run.reports;
}

TEST(ReferenceRuns, ASphereDroppedOnAPlaneBounces) {
    const std::vector<TVec3f> states = compare(
        program(
            "var Body: TPhysBody; Ball: TPhysGeomSphere; I: Integer;",
            "WORLD.SetGravity(Vector(0, -9.81, 0)); TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);\n"
            "Body := TPhysBody.Create(WORLD); Body.GetMass.SetSphere(1, 0.5);\n"
            "Body.SetPosition(Vector(0, 2, 0));\n"
            "Ball := TPhysGeomSphere.Create(SPACE, 0.5); Ball.SetBody(Body);\n"
            "for I := 1 to 150 do begin PhysicStep(0.01, 0.01);\n"
            "  if I mod 10 = 0 then begin Report(Body.GetPosition); Report(Body.GetLinearVel); end; end;"),
        [](std::vector<TVec3f>& out) {
            ReferenceScene scene;
            dWorldSetGravity(scene.world, 0, -9.81f, 0);
            dCreatePlane(scene.space, 0, 1, 0, 0);
            const dBodyID body = scene.body(0, 2, 0);
            dMass mass;
            dMassSetSphere(&mass, 1, 0.5f);
            dBodySetMass(body, &mass);
            dGeomSetBody(dCreateSphere(scene.space, 0.5f), body);
            // Steps 10, 20 and so on to 150 give 15 pairs of position and velocity, 30 vectors, in
            // the order the script reports them.
            for (int i = 1; i <= 150; ++i) {
                scene.step(0.01f, false);
                if (i % 10 != 0) continue;
                ReferenceScene::report(out, dBodyGetPosition(body));
                ReferenceScene::report(out, dBodyGetLinearVel(body));
            }
        });
    // Moving up again after the first impact.
    ASSERT_EQ(states.size(), 30u);
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const TVec3f& v) { return v.y > 1; }));
}

// A unit box on a 3-4-5 slope (tan = 0.75) with a friction coefficient of 0.3 (mode Approx1) and
// no bounce slides down, slower than without friction.
TEST(ReferenceRuns, ABoxSlidesDownASlopeWithFriction) {
    const std::vector<TVec3f> states = compare(
        program("var Body: TPhysBody; Box: TPhysGeomBox; Slope: TPhysGeomPlane; S: TPhysSurface; I: Integer;",
                "WORLD.SetGravity(Vector(0, -9.81, 0));\n"
                "S := PhysSurface(0, $3000, 0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n"
                "Slope := TPhysGeomPlane.Create(SPACE, 0, 0.8, 0.6, 0); Slope.SetSurface(S);\n"
                "Body := TPhysBody.Create(WORLD); Body.GetMass.SetBox(2, 1, 1, 1);\n"
                "Body.SetPosition(Vector(0, 0.416, 0.312));\n"
                "Body.SetQuaternion(Quaternion(0.9486833, 0.3162278, 0, 0));\n"
                "Box := TPhysGeomBox.Create(SPACE, 1, 1, 1); Box.SetBody(Body); Box.SetSurface(S);\n"
                "for I := 1 to 200 do begin PhysicQuickStep(0.01, 0.01);\n"
                "  if I mod 20 = 0 then Report(Body.GetPosition); end;"),
        [](std::vector<TVec3f>& out) {
            ReferenceScene scene;
            // Clears the bounce set by the constructor. Approx1 limits friction to mu times the
            // normal force, where ODE's default would take mu as a fixed maximum force. One
            // surface serves the whole scene here; the script sets the same one on both geoms.
            scene.surface = dSurfaceParameters{};
            scene.surface.mode = dContactApprox1;
            scene.surface.mu = 0.3f;
            dWorldSetGravity(scene.world, 0, -9.81f, 0);
            dCreatePlane(scene.space, 0, 0.8f, 0.6f, 0);
            // The centre lies 0.8 * 0.416 + 0.6 * 0.312 = 0.52 from the plane, so a box of half
            // height 0.5 starts 0.02 above the slope.
            const dBodyID body = scene.body(0, 0.416f, 0.312f);
            dMass mass;
            dMassSetBox(&mass, 2, 1, 1, 1);
            dBodySetMass(body, &mass);
            // Scalar part first. The turn about x has cos = 0.9 - 0.1 = 0.8 and sin = 2 *
            // 0.9486833 * 0.3162278 = 0.6, which takes the box's y axis to (0, 0.8, 0.6), the
            // plane's normal, so the box lies flat on the slope.
            const dQuaternion q = {0.9486833f, 0.3162278f, 0, 0};
            dBodySetQuaternion(body, q);
            dGeomSetBody(dCreateBox(scene.space, 1, 1, 1), body);
            for (int i = 1; i <= 200; ++i) {
                scene.step(0.01f, true);
                if (i % 20 == 0) ReferenceScene::report(out, dBodyGetPosition(body));
            }
        });
    // One report in 20 of 200 steps gives 10. The expected end follows from an acceleration of
    // 9.81 * (0.6 - 0.3 * 0.8) = 3.53, so 7.06 along the slope after 2 s, of which 0.8 * 7.06 =
    // 5.65 is in z.
    ASSERT_EQ(states.size(), 10u);
    // Frictionless it would cover 11.8 along the slope in 2 s, with friction 7.1 (5.7 in z).
    EXPECT_NEAR(states.back().z - 0.312f, 5.65f, 0.3f);
}

TEST(ReferenceRuns, AHingePendulumSwings) {
    // The scene has no geoms, so the collision pass finds nothing and the hinge alone shapes the
    // motion. The body starts level with the anchor, one unit out along x, and swings in the xy
    // plane.
    compare(program("var Body: TPhysBody; Hinge: TPhysJointHinge; I: Integer;",
                    "WORLD.SetGravity(Vector(0, -9.81, 0));\n"
                    "Body := TPhysBody.Create(WORLD); Body.GetMass.SetBox(1, 0.2, 0.2, 0.2);\n"
                    "Body.SetPosition(Vector(1, 0, 0));\n"
                    "Hinge := TPhysJointHinge.Create(WORLD, nil); Hinge.Attach(Body, nil);\n"
                    "Hinge.SetAnchor(Vector(0, 0, 0)); Hinge.SetAxis(Vector(0, 0, 1));\n"
                    "for I := 1 to 200 do begin PhysicStep(0.01, 0.01);\n"
                    "  if I mod 20 = 0 then begin Report(Body.GetPosition);\n"
                    "    Report(Vector(Hinge.GetAngle, Hinge.GetAngleRate, 0)); end; end;"),
            [](std::vector<TVec3f>& out) {
                ReferenceScene scene;
                dWorldSetGravity(scene.world, 0, -9.81f, 0);
                const dBodyID body = scene.body(1, 0, 0);
                dMass mass;
                dMassSetBox(&mass, 1, 0.2f, 0.2f, 0.2f);
                dBodySetMass(body, &mass);
                // Created outside the contact group, which step() empties after each step and
                // which would take the hinge with it.
                const dJointID hinge = dJointCreateHinge(scene.world, nullptr);
                // Attached before the anchor and axis are set, because ODE stores both relative to
                // the attached bodies.
                dJointAttach(hinge, body, nullptr);
                dJointSetHingeAnchor(hinge, 0, 0, 0);
                dJointSetHingeAxis(hinge, 0, 0, 1);
                for (int i = 1; i <= 200; ++i) {
                    scene.step(0.01f, false);
                    if (i % 20 != 0) continue;
                    ReferenceScene::report(out, dBodyGetPosition(body));
                    // Angle and rate travel as the x and y of a vector, matching the script's
                    // Vector(angle, rate, 0), so the same comparison serves them.
                    const dReal angle[3] = {static_cast<float>(dJointGetHingeAngle(hinge)),
                                            static_cast<float>(dJointGetHingeAngleRate(hinge)), 0};
                    ReferenceScene::report(out, angle);
                }
            });
}

// Twelve spheres dropped in a slanted stack on a plane hit each other and the floor.
TEST(ReferenceRuns, SpheresCollideInAHashSpace) {
    // Centres 0.55 apart in height are closer than the diameter of 0.6, so neighbours overlap from
    // the first step, while the lowest sphere starts 0.2 above the floor. Just the final positions
    // are compared, after 200 steps in which a small difference would have had time to grow.
    compare(
        program("var Body: TPhysBody; Ball: TPhysGeomSphere; Bodies: array[0..11] of TPhysBody; I: Integer;",
                "WORLD.SetGravity(Vector(0, -9.81, 0)); TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);\n"
                "for I := 0 to 11 do begin Body := TPhysBody.Create(WORLD); Body.GetMass.SetSphere(1, 0.3);\n"
                "  Body.SetPosition(Vector(0.05 * I, 0.5 + 0.55 * I, 0.03 * (I mod 3)));\n"
                "  Ball := TPhysGeomSphere.Create(SPACE, 0.3); Ball.SetBody(Body); Bodies[I] := Body; end;\n"
                "for I := 1 to 200 do PhysicQuickStep(0.01, 0.01);\n"
                "for I := 0 to 11 do Report(Bodies[I].GetPosition);"),
        [](std::vector<TVec3f>& out) {
            ReferenceScene scene;
            dWorldSetGravity(scene.world, 0, -9.81f, 0);
            dCreatePlane(scene.space, 0, 1, 0, 0);
            std::vector<dBodyID> bodies;
            for (int i = 0; i < 12; ++i) {
                // The script computes the coordinates in Extended and passes them as Single.
                const dBodyID body =
                    scene.body(static_cast<float>(0.05L * i), static_cast<float>(0.5L + 0.55L * i),
                               static_cast<float>(0.03L * (i % 3)));
                dMass mass;
                dMassSetSphere(&mass, 1, 0.3f);
                dBodySetMass(body, &mass);
                dGeomSetBody(dCreateSphere(scene.space, 0.3f), body);
                bodies.push_back(body);
            }
            for (int i = 1; i <= 200; ++i)
                scene.step(0.01f, true);
            // Creation order, the same as the script's walk through Bodies[0..11].
            for (const dBodyID body : bodies)
                ReferenceScene::report(out, dBodyGetPosition(body));
        });
}

}  // namespace
}  // namespace kx::physics
