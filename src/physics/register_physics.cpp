/*
 * Makes the physics classes, the surface record and the global functions available to scripts, and
 * connects a script's contact procedure to the simulation. registerPhysics hands the log and the
 * handle table to the shared PhysicsState, then runs one helper per group of classes, where
 * entries pair an upper-case name and a Pascal declaration with C++ code. connectContactEvent
 * looks up OnPhysContact in a script, checks its parameters and stores it as the state's callback
 * until disconnectContactEvent clears it. publishPhysics passes the current contact group, world
 * and space on by name.
 */
#include "physics/register_physics.h"

#include <cstdio>
#include <span>
#include <string>

#include "core/log.h"
#include "mesh/evaluator_2d.h"
#include "mesh/mesh.h"
#include "physics/body.h"
#include "physics/geom_cone.h"
#include "physics/geom_kinds.h"
#include "physics/geom_terrain.h"
#include "physics/geom_trimesh.h"
#include "physics/initialize.h"
#include "physics/joint_group.h"
#include "physics/joint_kinds.h"
#include "physics/mass.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/space.h"
#include "physics/stepping.h"
#include "physics/surface.h"
#include "physics/terrain_from_surface.h"
#include "physics/world.h"
#include "scene/obj.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/tobject.h"

namespace kx::physics {

namespace {

using script::builtins::TObject;
using Heights = std::span<const float>;

// An entry joins three descriptions of one call: GETCFM, TPhysWorld::GetCFM and the text "function
// GetCFM: Single;" belong together. When a member's parameters or result change, its declaration
// has to change in the same edit. Single stands for float on the C++ side and Integer for a 32-bit
// integer.
void registerWorld(script::Registry& reg) {
    // The script base is TObject. PhysObject, the C++ root of the wrappers, is not named, so its
    // release hooks are not among the script methods. Of the three step calls, StepFast1 alone
    // takes an iteration limit besides the step size.
    reg.cls<TPhysWorld, TObject>("TPHYSWORLD")
        .constructor<>("CREATE", "constructor Create;")
        .method("GETCFM", &TPhysWorld::GetCFM, "function GetCFM: Single;")
        .method("SETCFM", &TPhysWorld::SetCFM, "procedure SetCFM(CFM: Single);")
        .method("GETERP", &TPhysWorld::GetERP, "function GetERP: Single;")
        .method("SETERP", &TPhysWorld::SetERP, "procedure SetERP(ERP: Single);")
        .method("GETGRAVITY", &TPhysWorld::GetGravity, "function GetGravity: TVec3f;")
        .method("SETGRAVITY", &TPhysWorld::SetGravity, "procedure SetGravity(const Gravity: TVec3f);")
        .method("IMPULSETOFORCE", &TPhysWorld::ImpulseToForce,
                "function ImpulseToForce(StepSize: Single; const Impulse: TVec3f): TVec3f;")
        .method("GETCONTACTMAXCORRECTINGVEL", &TPhysWorld::GetContactMaxCorrectingVel,
                "function GetContactMaxCorrectingVel: Single;")
        .method("SETCONTACTMAXCORRECTINGVEL", &TPhysWorld::SetContactMaxCorrectingVel,
                "procedure SetContactMaxCorrectingVel(Vel: Single);")
        .method("GETCONTACTSURFACELAYER", &TPhysWorld::GetContactSurfaceLayer,
                "function GetContactSurfaceLayer: Single;")
        .method("SETCONTACTSURFACELAYER", &TPhysWorld::SetContactSurfaceLayer,
                "procedure SetContactSurfaceLayer(Depth: Single);")
        .method("STEP", &TPhysWorld::Step, "procedure Step(StepSize: Single);")
        .method("QUICKSTEP", &TPhysWorld::QuickStep, "procedure QuickStep(StepSize: Single);")
        .method("GETQUICKSTEPNUMITERATIONS", &TPhysWorld::GetQuickStepNumIterations,
                "function GetQuickStepNumIterations: Integer;")
        .method("SETQUICKSTEPNUMITERATIONS", &TPhysWorld::SetQuickStepNumIterations,
                "procedure SetQuickStepNumIterations(Num: Integer);")
        .method("GETQUICKSTEPW", &TPhysWorld::GetQuickStepW, "function GetQuickStepW: Single;")
        .method("SETQUICKSTEPW", &TPhysWorld::SetQuickStepW,
                "procedure SetQuickStepW(OverRelaxation: Single);")
        .method("STEPFAST1", &TPhysWorld::StepFast1,
                "procedure StepFast1(StepSize: Single; MaxIterations: Integer);")
        .method("GETAUTOENABLEDEPTHSF1", &TPhysWorld::GetAutoEnableDepthSF1,
                "function GetAutoEnableDepthSF1: Integer;")
        .method("SETAUTOENABLEDEPTHSF1", &TPhysWorld::SetAutoEnableDepthSF1,
                "procedure SetAutoEnableDepthSF1(AutoEnableDepth: Integer);")
        .method("GETAUTODISABLELINEARTHRESHOLD", &TPhysWorld::GetAutoDisableLinearThreshold,
                "function GetAutoDisableLinearThreshold: Single;")
        .method("SETAUTODISABLELINEARTHRESHOLD", &TPhysWorld::SetAutoDisableLinearThreshold,
                "procedure SetAutoDisableLinearThreshold(Threshold: Single);")
        .method("GETAUTODISABLEANGULARTHRESHOLD", &TPhysWorld::GetAutoDisableAngularThreshold,
                "function GetAutoDisableAngularThreshold: Single;")
        .method("SETAUTODISABLEANGULARTHRESHOLD", &TPhysWorld::SetAutoDisableAngularThreshold,
                "procedure SetAutoDisableAngularThreshold(Threshold: Single);")
        .method("GETAUTODISABLESTEPS", &TPhysWorld::GetAutoDisableSteps,
                "function GetAutoDisableSteps: Integer;")
        .method("SETAUTODISABLESTEPS", &TPhysWorld::SetAutoDisableSteps,
                "procedure SetAutoDisableSteps(Steps: Integer);")
        .method("GETAUTODISABLETIME", &TPhysWorld::GetAutoDisableTime, "function GetAutoDisableTime: Single;")
        .method("SETAUTODISABLETIME", &TPhysWorld::SetAutoDisableTime,
                "procedure SetAutoDisableTime(Time: Single);")
        .method("GETAUTODISABLEFLAG", &TPhysWorld::GetAutoDisableFlag,
                "function GetAutoDisableFlag: Boolean;")
        .method("SETAUTODISABLEFLAG", &TPhysWorld::SetAutoDisableFlag,
                "procedure SetAutoDisableFlag(DoAutoDisable: Boolean);");
}

// TPhysSpace comes before the three kinds that name it as their base. Its declarations mention
// TPhysGeom, which gets its entry later in registerGeom, so a declaration may name a class that is
// not registered yet.
void registerSpaces(script::Registry& reg) {
    // There is no constructor entry here: scripts make a space through one of the kinds below. The
    // cleanup mode is an Integer and not a Boolean, in line with the int that ODE's own call
    // takes.
    reg.cls<TPhysSpace, TObject>("TPHYSSPACE")
        .method("ADD", &TPhysSpace::Add, "procedure Add(Geom: TPhysGeom);")
        .method("REMOVE", &TPhysSpace::Remove, "procedure Remove(Geom: TPhysGeom);")
        .method("QUERY", &TPhysSpace::Query, "function Query(Geom: TPhysGeom): Boolean;")
        .method("GETNUMGEOMS", &TPhysSpace::GetNumGeoms, "function GetNumGeoms: Integer;")
        .method("CLEAN", &TPhysSpace::Clean, "procedure Clean;")
        .method("GETCLEANUP", &TPhysSpace::GetCleanup, "function GetCleanup: Integer;")
        .method("SETCLEANUP", &TPhysSpace::SetCleanup, "procedure SetCleanup(Mode: Integer);");
    reg.cls<TPhysSimpleSpace, TPhysSpace>("TPHYSSIMPLESPACE")
        .constructor<TPhysSpace*>("CREATE", "constructor Create(Parent: TPhysSpace);");
    // In Pascal one var covers every name up to the type, so GetLevels fills both MinLevel and
    // MaxLevel. SetLevels has the same two names without var and takes them as plain input.
    reg.cls<TPhysHashSpace, TPhysSpace>("TPHYSHASHSPACE")
        .constructor<TPhysSpace*>("CREATE", "constructor Create(Parent: TPhysSpace);")
        .method("GETLEVELS", &TPhysHashSpace::GetLevels,
                "procedure GetLevels(var MinLevel, MaxLevel: Integer);")
        .method("SETLEVELS", &TPhysHashSpace::SetLevels, "procedure SetLevels(MinLevel, MaxLevel: Integer);");
    // The template arguments follow the declaration's order: parent, centre, extents, depth.
    // Centre and extents have the same type, so a swap between them would not show up as a type
    // error.
    reg.cls<TPhysQuadTreeSpace, TPhysSpace>("TPHYSQUADTREESPACE")
        .constructor<TPhysSpace*, TVec3f, TVec3f, std::int32_t>(
            "CREATE",
            "constructor Create(Parent: TPhysSpace; const Center, Extents: TVec3f; Depth: Integer);");
}

// TPhysMass's constructor takes a TPhysBody, although registerBody runs after this function, and
// the body's GetMass and SetMass name TPhysMass in return. Neither order of the two helpers would
// avoid a forward reference.
void registerJointGroupAndMass(script::Registry& reg) {
    // Joints enter a group through the Group argument of their own Create, so the group has no Add
    // or Remove. Emptying a group in ODE destroys the joints in it, which leaves their wrappers
    // without an ODE side.
    reg.cls<TPhysJointGroup, TObject>("TPHYSJOINTGROUP")
        .constructor<std::int32_t>("CREATE", "constructor Create(MaxSize: Integer);")
        .method("EMPTY", &TPhysJointGroup::Empty, "procedure Empty;");
    // Sphere, box, cylinder, capped cylinder and mesh have two setters, one by density and one by
    // total mass. A box with sides 1, 2 and 3 has volume 6, so SetBox(2, 1, 2, 3) and
    // SetBoxTotal(12, 1, 2, 3) both stand for a mass of 12. The mesh setters take the mesh first
    // and the number second, whereas the other shapes begin with the number. SetParameters lists
    // the diagonal I11, I22, I33 before I12, I13, I23, not row by row.
    reg.cls<TPhysMass, TObject>("TPHYSMASS")
        .constructor<TPhysBody*>("CREATE", "constructor Create(Body: TPhysBody);")
        .method("ADD", &TPhysMass::Add, "procedure Add(Other: TPhysMass);")
        .method("ADJUST", &TPhysMass::Adjust, "procedure Adjust(NewMass: Single);")
        .method("ROTATE", &TPhysMass::Rotate, "procedure Rotate(const R: TMat4f);")
        .method("TRANSLATE", &TPhysMass::Translate, "procedure Translate(const V: TVec3f);")
        .method("SETZERO", &TPhysMass::SetZero, "procedure SetZero;")
        .method("SETPARAMETERS", &TPhysMass::SetParameters,
                "procedure SetParameters(TheMass, CX, CY, CZ, I11, I22, I33, I12, I13, I23: Single);")
        .method("SETSPHERE", &TPhysMass::SetSphere, "procedure SetSphere(Density, Radius: Single);")
        .method("SETSPHERETOTAL", &TPhysMass::SetSphereTotal,
                "procedure SetSphereTotal(Total, Radius: Single);")
        .method("SETBOX", &TPhysMass::SetBox, "procedure SetBox(Density, LX, LY, LZ: Single);")
        .method("SETBOXTOTAL", &TPhysMass::SetBoxTotal, "procedure SetBoxTotal(Total, LX, LY, LZ: Single);")
        .method("SETCYLINDER", &TPhysMass::SetCylinder,
                "procedure SetCylinder(Density: Single; Direction: Integer; Radius, Length: Single);")
        .method("SETCYLINDERTOTAL", &TPhysMass::SetCylinderTotal,
                "procedure SetCylinderTotal(Total: Single; Direction: Integer; Radius, Length: Single);")
        .method("SETCAPPEDCYLINDER", &TPhysMass::SetCappedCylinder,
                "procedure SetCappedCylinder(Density: Single; Direction: Integer; Radius, Length: Single);")
        .method(
            "SETCAPPEDCYLINDERTOTAL", &TPhysMass::SetCappedCylinderTotal,
            "procedure SetCappedCylinderTotal(Total: Single; Direction: Integer; Radius, Length: Single);")
        .method("SETTRIMESH", &TPhysMass::SetTriMesh, "procedure SetTriMesh(Mesh: TMesh; Density: Single);")
        .method("SETTRIMESHTOTAL", &TPhysMass::SetTriMeshTotal,
                "procedure SetTriMeshTotal(Mesh: TMesh; Total: Single);");
}

// In ODE's naming, Rel before Force or Torque puts the vector in the body's frame, and RelPos puts
// the point there. For a body turned 90 degrees about z, a relative force of (1, 0, 0) pushes
// along world (0, 1, 0), while a plain one pushes along world x. The variants share their
// parameter types, so binding a name to the wrong member would still compile and push in the wrong
// frame.
void registerBody(script::Registry& reg) {
    // GetJoint returns an Integer and not a TPhysJoint: scripts receive ODE joints as integers
    // from the handle table that registerPhysics stores in the state. The auto-disable
    // declarations repeat the world's word for word, and SetAutoDisableDefaults is the one
    // addition. SetObj ties the body to a scene object; when a scene object is destroyed, the
    // state tells the bodies attached to it and drops those links.
    reg.cls<TPhysBody, TObject>("TPHYSBODY")
        .constructor<TPhysWorld*>("CREATE", "constructor Create(World: TPhysWorld);")
        .method("ADDFORCE", &TPhysBody::AddForce, "procedure AddForce(const F: TVec3f);")
        .method("ADDFORCEATPOS", &TPhysBody::AddForceAtPos, "procedure AddForceAtPos(const F, P: TVec3f);")
        .method("ADDFORCEATRELPOS", &TPhysBody::AddForceAtRelPos,
                "procedure AddForceAtRelPos(const F, P: TVec3f);")
        .method("ADDRELFORCE", &TPhysBody::AddRelForce, "procedure AddRelForce(const F: TVec3f);")
        .method("ADDRELFORCEATPOS", &TPhysBody::AddRelForceAtPos,
                "procedure AddRelForceAtPos(const F, P: TVec3f);")
        .method("ADDRELFORCEATRELPOS", &TPhysBody::AddRelForceAtRelPos,
                "procedure AddRelForceAtRelPos(const F, P: TVec3f);")
        .method("ADDRELTORQUE", &TPhysBody::AddRelTorque, "procedure AddRelTorque(const T: TVec3f);")
        .method("ADDTORQUE", &TPhysBody::AddTorque, "procedure AddTorque(const T: TVec3f);")
        .method("ENABLE", &TPhysBody::Enable, "procedure Enable;")
        .method("DISABLE", &TPhysBody::Disable, "procedure Disable;")
        .method("ISENABLED", &TPhysBody::IsEnabled, "function IsEnabled: Boolean;")
        .method("GETANGULARVEL", &TPhysBody::GetAngularVel, "function GetAngularVel: TVec3f;")
        .method("SETANGULARVEL", &TPhysBody::SetAngularVel, "procedure SetAngularVel(const V: TVec3f);")
        .method("GETLINEARVEL", &TPhysBody::GetLinearVel, "function GetLinearVel: TVec3f;")
        .method("SETLINEARVEL", &TPhysBody::SetLinearVel, "procedure SetLinearVel(const V: TVec3f);")
        .method("GETFORCE", &TPhysBody::GetForce, "function GetForce: TVec3f;")
        .method("SETFORCE", &TPhysBody::SetForce, "procedure SetForce(const F: TVec3f);")
        .method("GETTORQUE", &TPhysBody::GetTorque, "function GetTorque: TVec3f;")
        .method("SETTORQUE", &TPhysBody::SetTorque, "procedure SetTorque(const T: TVec3f);")
        .method("GETPOSITION", &TPhysBody::GetPosition, "function GetPosition: TVec3f;")
        .method("SETPOSITION", &TPhysBody::SetPosition, "procedure SetPosition(const P: TVec3f);")
        .method("GETROTATION", &TPhysBody::GetRotation, "function GetRotation: TMat4f;")
        .method("SETROTATION", &TPhysBody::SetRotation, "procedure SetRotation(const R: TMat4f);")
        .method("GETQUATERNION", &TPhysBody::GetQuaternion, "function GetQuaternion: TQuat4f;")
        .method("SETQUATERNION", &TPhysBody::SetQuaternion, "procedure SetQuaternion(const Q: TQuat4f);")
        .method("GETFINITEROTATIONAXIS", &TPhysBody::GetFiniteRotationAxis,
                "function GetFiniteRotationAxis: TVec3f;")
        .method("SETFINITEROTATIONAXIS", &TPhysBody::SetFiniteRotationAxis,
                "procedure SetFiniteRotationAxis(const Axis: TVec3f);")
        .method("GETFINITEROTATIONMODE", &TPhysBody::GetFiniteRotationMode,
                "function GetFiniteRotationMode: Integer;")
        .method("SETFINITEROTATIONMODE", &TPhysBody::SetFiniteRotationMode,
                "procedure SetFiniteRotationMode(Mode: Integer);")
        .method("GETGRAVITYMODE", &TPhysBody::GetGravityMode, "function GetGravityMode: Integer;")
        .method("SETGRAVITYMODE", &TPhysBody::SetGravityMode, "procedure SetGravityMode(Mode: Integer);")
        .method("GETNUMJOINTS", &TPhysBody::GetNumJoints, "function GetNumJoints: Integer;")
        .method("GETJOINT", &TPhysBody::GetJoint, "function GetJoint(Index: Integer): Integer;")
        .method("GETPOINTVEL", &TPhysBody::GetPointVel, "function GetPointVel(const P: TVec3f): TVec3f;")
        .method("GETPOSRELPOINT", &TPhysBody::GetPosRelPoint,
                "function GetPosRelPoint(const P: TVec3f): TVec3f;")
        .method("GETRELPOINTPOS", &TPhysBody::GetRelPointPos,
                "function GetRelPointPos(const P: TVec3f): TVec3f;")
        .method("GETRELPOINTVEL", &TPhysBody::GetRelPointVel,
                "function GetRelPointVel(const P: TVec3f): TVec3f;")
        .method("VECTORFROMWORLD", &TPhysBody::VectorFromWorld,
                "function VectorFromWorld(const V: TVec3f): TVec3f;")
        .method("VECTORTOWORLD", &TPhysBody::VectorToWorld,
                "function VectorToWorld(const V: TVec3f): TVec3f;")
        .method("GETAUTODISABLELINEARTHRESHOLD", &TPhysBody::GetAutoDisableLinearThreshold,
                "function GetAutoDisableLinearThreshold: Single;")
        .method("SETAUTODISABLELINEARTHRESHOLD", &TPhysBody::SetAutoDisableLinearThreshold,
                "procedure SetAutoDisableLinearThreshold(Threshold: Single);")
        .method("GETAUTODISABLEANGULARTHRESHOLD", &TPhysBody::GetAutoDisableAngularThreshold,
                "function GetAutoDisableAngularThreshold: Single;")
        .method("SETAUTODISABLEANGULARTHRESHOLD", &TPhysBody::SetAutoDisableAngularThreshold,
                "procedure SetAutoDisableAngularThreshold(Threshold: Single);")
        .method("GETAUTODISABLESTEPS", &TPhysBody::GetAutoDisableSteps,
                "function GetAutoDisableSteps: Integer;")
        .method("SETAUTODISABLESTEPS", &TPhysBody::SetAutoDisableSteps,
                "procedure SetAutoDisableSteps(Steps: Integer);")
        .method("GETAUTODISABLETIME", &TPhysBody::GetAutoDisableTime, "function GetAutoDisableTime: Single;")
        .method("SETAUTODISABLETIME", &TPhysBody::SetAutoDisableTime,
                "procedure SetAutoDisableTime(Time: Single);")
        .method("GETAUTODISABLEFLAG", &TPhysBody::GetAutoDisableFlag, "function GetAutoDisableFlag: Boolean;")
        .method("SETAUTODISABLEFLAG", &TPhysBody::SetAutoDisableFlag,
                "procedure SetAutoDisableFlag(DoAutoDisable: Boolean);")
        .method("SETAUTODISABLEDEFAULTS", &TPhysBody::SetAutoDisableDefaults,
                "procedure SetAutoDisableDefaults;")
        .method("GETMASS", &TPhysBody::GetMass, "function GetMass: TPhysMass;")
        .method("SETMASS", &TPhysBody::SetMass, "procedure SetMass(Mass: TPhysMass);")
        .method("SETOBJ", &TPhysBody::SetObj, "procedure SetObj(Obj: TObj);")
        .method("GETOBJ", &TPhysBody::GetObj, "function GetObj: TObj;")
        .method("RESETPOSITIONDIFFERENCE", &TPhysBody::ResetPositionDifference,
                "procedure ResetPositionDifference;")
        .method("GETMAXPOSITIONDIFFERENCE", &TPhysBody::GetMaxPositionDifference,
                "function GetMaxPositionDifference: Single;");
}

// TPhysJoint is registered first, then eight kinds that name it as their base. A new kind needs an
// entry with a constructor and its own methods; attaching, body lookup, type and feedback are
// declared once on the base.
void registerJoints(script::Registry& reg) {
    // Like TPhysSpace, this base has no constructor entry. SetFeedback and GetFeedback list the
    // same four vectors in the same order, force and torque for the first body and then for the
    // second. The first takes them as const input, the second fills them through var.
    reg.cls<TPhysJoint, TObject>("TPHYSJOINT")
        .method("ATTACH", &TPhysJoint::Attach, "procedure Attach(Body1, Body2: TPhysBody);")
        .method("GETBODY", &TPhysJoint::GetBody, "function GetBody(Index: Integer): TPhysBody;")
        .method("GETTYPE", &TPhysJoint::GetType, "function GetType: Integer;")
        .method("SETFIXED", &TPhysJoint::SetFixed, "procedure SetFixed;")
        .method("SETFEEDBACK", &TPhysJoint::SetFeedback,
                "procedure SetFeedback(const F1, T1, F2, T2: TVec3f);")
        .method("GETFEEDBACK", &TPhysJoint::GetFeedback,
                "procedure GetFeedback(var F1, T1, F2, T2: TVec3f);");
    // All eight kinds share this text and pair it with constructor types of a world pointer
    // followed by a group pointer. A kind that needs other arguments needs its own text, because
    // an edit here changes all eight.
    constexpr const char* kCreate = "constructor Create(World: TPhysWorld; Group: TPhysJointGroup);";
    // Axis and Rel are both Integers in SetAxis, so their order is what tells them apart: first
    // which axis, then what it is relative to. GetAxis gives back the direction and GetAxisRel the
    // integer, so reading one SetAxis back takes two calls. ODE counts these axes from 0, and the
    // number set with SetNumAxes decides how many take part.
    reg.cls<TPhysJointAMotor, TPhysJoint>("TPHYSJOINTAMOTOR")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETANGLE", &TPhysJointAMotor::GetAngle, "function GetAngle(Axis: Integer): Single;")
        .method("GETANGLERATE", &TPhysJointAMotor::GetAngleRate,
                "function GetAngleRate(Axis: Integer): Single;")
        .method("GETAXIS", &TPhysJointAMotor::GetAxis, "function GetAxis(Axis: Integer): TVec3f;")
        .method("GETAXISREL", &TPhysJointAMotor::GetAxisRel, "function GetAxisRel(Axis: Integer): Integer;")
        .method("GETMODE", &TPhysJointAMotor::GetMode, "function GetMode: Integer;")
        .method("SETMODE", &TPhysJointAMotor::SetMode, "procedure SetMode(Mode: Integer);")
        .method("GETNUMAXES", &TPhysJointAMotor::GetNumAxes, "function GetNumAxes: Integer;")
        .method("SETNUMAXES", &TPhysJointAMotor::SetNumAxes, "procedure SetNumAxes(Num: Integer);")
        .method("GETPARAM", &TPhysJointAMotor::GetParam, "function GetParam(Param: Integer): Single;")
        .method("SETPARAM", &TPhysJointAMotor::SetParam, "procedure SetParam(Param: Integer; Value: Single);")
        .method("SETANGLE", &TPhysJointAMotor::SetAngle, "procedure SetAngle(Axis: Integer; Angle: Single);")
        .method("SETAXIS", &TPhysJointAMotor::SetAxis,
                "procedure SetAxis(Axis, Rel: Integer; const Direction: TVec3f);")
        .method("ADDTORQUES", &TPhysJointAMotor::AddTorques,
                "procedure AddTorques(Torque1, Torque2, Torque3: Single);");
    // A ball joint ties a point and not a direction, so no axis, angle or parameter methods
    // appear. GetAnchor2 has no setter beside it: in ODE one anchor call places the point on both
    // bodies, and the second getter reads it as the second body sees it. The two readings part
    // when the joint is pulled out of place.
    reg.cls<TPhysJointBall, TPhysJoint>("TPHYSJOINTBALL")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETANCHOR", &TPhysJointBall::GetAnchor, "function GetAnchor: TVec3f;")
        .method("GETANCHOR2", &TPhysJointBall::GetAnchor2, "function GetAnchor2: TVec3f;")
        .method("SETANCHOR", &TPhysJointBall::SetAnchor, "procedure SetAnchor(const Anchor: TVec3f);");
    // The calls a fixed joint depends on, Attach and SetFixed, sit on TPHYSJOINT. ODE takes the
    // placement to hold from where the bodies are when SetFixed runs, so a script positions and
    // attaches them first.
    reg.cls<TPhysJointFixed, TPhysJoint>("TPHYSJOINTFIXED")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate);
    // Param selects which setting is read or written, so stops and motor values share one pair of
    // methods, and a further ODE parameter needs no new entry. Axis, angle, rate and torque carry
    // no number here because a hinge has a single axis.
    reg.cls<TPhysJointHinge, TPhysJoint>("TPHYSJOINTHINGE")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETANCHOR", &TPhysJointHinge::GetAnchor, "function GetAnchor: TVec3f;")
        .method("GETANCHOR2", &TPhysJointHinge::GetAnchor2, "function GetAnchor2: TVec3f;")
        .method("SETANCHOR", &TPhysJointHinge::SetAnchor, "procedure SetAnchor(const Anchor: TVec3f);")
        .method("GETAXIS", &TPhysJointHinge::GetAxis, "function GetAxis: TVec3f;")
        .method("SETAXIS", &TPhysJointHinge::SetAxis, "procedure SetAxis(const Axis: TVec3f);")
        .method("GETANGLE", &TPhysJointHinge::GetAngle, "function GetAngle: Single;")
        .method("GETANGLERATE", &TPhysJointHinge::GetAngleRate, "function GetAngleRate: Single;")
        .method("GETPARAM", &TPhysJointHinge::GetParam, "function GetParam(Param: Integer): Single;")
        .method("SETPARAM", &TPhysJointHinge::SetParam, "procedure SetParam(Param: Integer; Value: Single);")
        .method("ADDTORQUE", &TPhysJointHinge::AddTorque, "procedure AddTorque(Torque: Single);");
    // With two axes the method names carry a number. The first axis has an angle and a rate, the
    // second a rate alone; the universal joint further down has both for both. AddTorques takes
    // its values in axis order.
    reg.cls<TPhysJointHinge2, TPhysJoint>("TPHYSJOINTHINGE2")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETANCHOR", &TPhysJointHinge2::GetAnchor, "function GetAnchor: TVec3f;")
        .method("GETANCHOR2", &TPhysJointHinge2::GetAnchor2, "function GetAnchor2: TVec3f;")
        .method("SETANCHOR", &TPhysJointHinge2::SetAnchor, "procedure SetAnchor(const Anchor: TVec3f);")
        .method("GETAXIS1", &TPhysJointHinge2::GetAxis1, "function GetAxis1: TVec3f;")
        .method("GETAXIS2", &TPhysJointHinge2::GetAxis2, "function GetAxis2: TVec3f;")
        .method("SETAXIS1", &TPhysJointHinge2::SetAxis1, "procedure SetAxis1(const Axis: TVec3f);")
        .method("SETAXIS2", &TPhysJointHinge2::SetAxis2, "procedure SetAxis2(const Axis: TVec3f);")
        .method("GETANGLE1", &TPhysJointHinge2::GetAngle1, "function GetAngle1: Single;")
        .method("GETANGLE1RATE", &TPhysJointHinge2::GetAngle1Rate, "function GetAngle1Rate: Single;")
        .method("GETANGLE2RATE", &TPhysJointHinge2::GetAngle2Rate, "function GetAngle2Rate: Single;")
        .method("GETPARAM", &TPhysJointHinge2::GetParam, "function GetParam(Param: Integer): Single;")
        .method("SETPARAM", &TPhysJointHinge2::SetParam, "procedure SetParam(Param: Integer; Value: Single);")
        .method("ADDTORQUES", &TPhysJointHinge2::AddTorques,
                "procedure AddTorques(Torque1, Torque2: Single);")
        .method("CORRECT", &TPhysJointHinge2::Correct, "procedure Correct;");
    // Position and its rate stand where the hinge has an angle and a rate, and AddForce stands
    // where it has AddTorque. There is no anchor, because a slider constrains a direction and not
    // a point.
    reg.cls<TPhysJointSlider, TPhysJoint>("TPHYSJOINTSLIDER")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETAXIS", &TPhysJointSlider::GetAxis, "function GetAxis: TVec3f;")
        .method("SETAXIS", &TPhysJointSlider::SetAxis, "procedure SetAxis(const Axis: TVec3f);")
        .method("GETPOSITION", &TPhysJointSlider::GetPosition, "function GetPosition: Single;")
        .method("GETPOSITIONRATE", &TPhysJointSlider::GetPositionRate, "function GetPositionRate: Single;")
        .method("GETPARAM", &TPhysJointSlider::GetParam, "function GetParam(Param: Integer): Single;")
        .method("SETPARAM", &TPhysJointSlider::SetParam, "procedure SetParam(Param: Integer; Value: Single);")
        .method("ADDFORCE", &TPhysJointSlider::AddForce, "procedure AddForce(Force: Single);");
    // One GetParam and SetParam serve both axes, since ODE gives the second axis its own parameter
    // numbers, 256 above the first's. The low stop, for instance, is 0 for the first axis and 256
    // for the second.
    reg.cls<TPhysJointUniversal, TPhysJoint>("TPHYSJOINTUNIVERSAL")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("GETANCHOR", &TPhysJointUniversal::GetAnchor, "function GetAnchor: TVec3f;")
        .method("GETANCHOR2", &TPhysJointUniversal::GetAnchor2, "function GetAnchor2: TVec3f;")
        .method("SETANCHOR", &TPhysJointUniversal::SetAnchor, "procedure SetAnchor(const Anchor: TVec3f);")
        .method("GETAXIS1", &TPhysJointUniversal::GetAxis1, "function GetAxis1: TVec3f;")
        .method("GETAXIS2", &TPhysJointUniversal::GetAxis2, "function GetAxis2: TVec3f;")
        .method("SETAXIS1", &TPhysJointUniversal::SetAxis1, "procedure SetAxis1(const Axis: TVec3f);")
        .method("SETAXIS2", &TPhysJointUniversal::SetAxis2, "procedure SetAxis2(const Axis: TVec3f);")
        .method("GETANGLE1", &TPhysJointUniversal::GetAngle1, "function GetAngle1: Single;")
        .method("GETANGLE2", &TPhysJointUniversal::GetAngle2, "function GetAngle2: Single;")
        .method("GETANGLE1RATE", &TPhysJointUniversal::GetAngle1Rate, "function GetAngle1Rate: Single;")
        .method("GETANGLE2RATE", &TPhysJointUniversal::GetAngle2Rate, "function GetAngle2Rate: Single;")
        .method("GETPARAM", &TPhysJointUniversal::GetParam, "function GetParam(Param: Integer): Single;")
        .method("SETPARAM", &TPhysJointUniversal::SetParam,
                "procedure SetParam(Param: Integer; Value: Single);")
        .method("ADDTORQUES", &TPhysJointUniversal::AddTorques,
                "procedure AddTorques(Torque1, Torque2: Single);");
    // X, Y and angle have separate setters, so the same Param number can be used with all three.
    // No getter is registered, so a script that needs a value again has to remember it.
    reg.cls<TPhysJointPlane2D, TPhysJoint>("TPHYSJOINTPLANE2D")
        .constructor<TPhysWorld*, TPhysJointGroup*>("CREATE", kCreate)
        .method("SETXPARAM", &TPhysJointPlane2D::SetXParam,
                "procedure SetXParam(Param: Integer; Value: Single);")
        .method("SETYPARAM", &TPhysJointPlane2D::SetYParam,
                "procedure SetYParam(Param: Integer; Value: Single);")
        .method("SETANGLEPARAM", &TPhysJointPlane2D::SetAngleParam,
                "procedure SetAngleParam(Param: Integer; Value: Single);");
}

// Holds what the geom kinds have in common; registerGeomKinds names TPhysGeom as base for eleven
// classes. A method that suits some shapes and not others, such as PointDepth, is registered with
// the kinds instead.
void registerGeom(script::Registry& reg) {
    // The bits are Cardinal so that all 32 can be used: the top bit alone is 2147483648, beyond
    // Integer's range. ODE considers a pair when either geom's category meets the other's collide
    // bits. With categories 1 and 2 and collide bits 2 and 0, the first way gives 1 and 0 = 0, the
    // second 2 and 2 = 2, so the pair is tested. GetSurface is a function returning a record, so a
    // script hands its edited surface back through SetSurface.
    reg.cls<TPhysGeom, TObject>("TPHYSGEOM")
        .constructor<>("CREATE", "constructor Create;")
        .method("GETPOSITION", &TPhysGeom::GetPosition, "function GetPosition: TVec3f;")
        .method("SETPOSITION", &TPhysGeom::SetPosition, "procedure SetPosition(const P: TVec3f);")
        .method("GETROTATION", &TPhysGeom::GetRotation, "function GetRotation: TMat4f;")
        .method("SETROTATION", &TPhysGeom::SetRotation, "procedure SetRotation(const R: TMat4f);")
        .method("GETQUATERNION", &TPhysGeom::GetQuaternion, "function GetQuaternion: TQuat4f;")
        .method("SETQUATERNION", &TPhysGeom::SetQuaternion, "procedure SetQuaternion(const Q: TQuat4f);")
        .method("GETCLASS", &TPhysGeom::GetClass, "function GetClass: Integer;")
        .method("ISSPACE", &TPhysGeom::IsSpace, "function IsSpace: Boolean;")
        .method("GETCATEGORYBITS", &TPhysGeom::GetCategoryBits, "function GetCategoryBits: Cardinal;")
        .method("SETCATEGORYBITS", &TPhysGeom::SetCategoryBits, "procedure SetCategoryBits(Bits: Cardinal);")
        .method("GETCOLLIDEBITS", &TPhysGeom::GetCollideBits, "function GetCollideBits: Cardinal;")
        .method("SETCOLLIDEBITS", &TPhysGeom::SetCollideBits, "procedure SetCollideBits(Bits: Cardinal);")
        .method("ENABLE", &TPhysGeom::Enable, "procedure Enable;")
        .method("DISABLE", &TPhysGeom::Disable, "procedure Disable;")
        .method("ISENABLED", &TPhysGeom::IsEnabled, "function IsEnabled: Boolean;")
        .method("SETBODY", &TPhysGeom::SetBody, "procedure SetBody(Body: TPhysBody);")
        .method("GETBODY", &TPhysGeom::GetBody, "function GetBody: TPhysBody;")
        .method("GETSPACE", &TPhysGeom::GetSpace, "function GetSpace: TPhysSpace;")
        .method("GETSURFACE", &TPhysGeom::GetSurface, "function GetSurface: TPhysSurface;")
        .method("SETSURFACE", &TPhysGeom::SetSurface, "procedure SetSurface(const S: TPhysSurface);")
        .method("GETAABB", &TPhysGeom::GetAABB, "procedure GetAABB(var A, B: TVec3f);")
        .method("INFINITEAABB", &TPhysGeom::InfiniteAABB, "procedure InfiniteAABB(var A, B: TVec3f);");
}

// The constructors of all eleven kinds take the space as their first argument, followed by the
// shape's own data, unlike TPhysGeom's Create without arguments. Declarations that several kinds
// share are written once at the top, so their wording cannot drift apart.
void registerGeomKinds(script::Registry& reg) {
    // Used by seven kinds: sphere, box, plane, capped cylinder, cone and the two terrains.
    // Cylinder, ray, mesh and transform register no such method.
    constexpr const char* kPointDepth = "function PointDepth(const P: TVec3f): Single;";
    // Two results come back through var, which is why this is a procedure and not a function. The
    // plane registers the same method name with a different signature and does not use this text.
    constexpr const char* kGetParams = "procedure GetParams(var Radius, Length: Single);";
    constexpr const char* kSetParams = "procedure SetParams(Radius, Length: Single);";
    // Shared by the capped cylinder, the cylinder and the cone. Radius comes before Length here
    // and in the two texts above, and since both are Singles, a changed order in one of them would
    // go unnoticed by the types.
    constexpr const char* kCreateRound = "constructor Create(Space: TPhysSpace; Radius, Length: Single);";
    reg.cls<TPhysGeomSphere, TPhysGeom>("TPHYSGEOMSPHERE")
        .constructor<TPhysSpace*, float>("CREATE", "constructor Create(Space: TPhysSpace; Radius: Single);")
        .method("GETRADIUS", &TPhysGeomSphere::GetRadius, "function GetRadius: Single;")
        .method("SETRADIUS", &TPhysGeomSphere::SetRadius, "procedure SetRadius(Radius: Single);")
        .method("POINTDEPTH", &TPhysGeomSphere::PointDepth, kPointDepth);
    // The constructor takes three separate Singles but SetLengths takes one vector, so the sides
    // given as Create(Space, 1, 2, 3) correspond to SetLengths with the vector (1, 2, 3).
    reg.cls<TPhysGeomBox, TPhysGeom>("TPHYSGEOMBOX")
        .constructor<TPhysSpace*, float, float, float>(
            "CREATE", "constructor Create(Space: TPhysSpace; LX, LY, LZ: Single);")
        .method("GETLENGTHS", &TPhysGeomBox::GetLengths, "function GetLengths: TVec3f;")
        .method("SETLENGTHS", &TPhysGeomBox::SetLengths, "procedure SetLengths(const Lengths: TVec3f);")
        .method("POINTDEPTH", &TPhysGeomBox::PointDepth, kPointDepth);
    // The four values are read as one TVec4f but written as four Singles. ODE's plane is a*x + b*y
    // + c*z = d with (a, b, c) of length 1, so (0, 1, 0, 2) is the plane y = 2.
    reg.cls<TPhysGeomPlane, TPhysGeom>("TPHYSGEOMPLANE")
        .constructor<TPhysSpace*, float, float, float, float>(
            "CREATE", "constructor Create(Space: TPhysSpace; A, B, C, D: Single);")
        .method("GETPARAMS", &TPhysGeomPlane::GetParams, "function GetParams: TVec4f;")
        .method("SETPARAMS", &TPhysGeomPlane::SetParams, "procedure SetParams(A, B, C, D: Single);")
        .method("POINTDEPTH", &TPhysGeomPlane::PointDepth, kPointDepth);
    // ODE's length for a capped cylinder leaves out the two caps, so radius 1 and length 4 measure
    // 1 + 4 + 1 = 6 from end to end.
    reg.cls<TPhysGeomCCylinder, TPhysGeom>("TPHYSGEOMCCYLINDER")
        .constructor<TPhysSpace*, float, float>("CREATE", kCreateRound)
        .method("GETPARAMS", &TPhysGeomCCylinder::GetParams, kGetParams)
        .method("SETPARAMS", &TPhysGeomCCylinder::SetParams, kSetParams)
        .method("POINTDEPTH", &TPhysGeomCCylinder::PointDepth, kPointDepth);
    // ODE's flat cylinder counts its whole height as length: radius 1 and length 4 measure 4 from
    // end to end, not 6 as with the caps.
    reg.cls<TPhysGeomCylinder, TPhysGeom>("TPHYSGEOMCYLINDER")
        .constructor<TPhysSpace*, float, float>("CREATE", kCreateRound)
        .method("GETPARAMS", &TPhysGeomCylinder::GetParams, kGetParams)
        .method("SETPARAMS", &TPhysGeomCylinder::SetParams, kSetParams);
    reg.cls<TPhysGeomCone, TPhysGeom>("TPHYSGEOMCONE")
        .constructor<TPhysSpace*, float, float>("CREATE", kCreateRound)
        .method("GETPARAMS", &TPhysGeomCone::GetParams, kGetParams)
        .method("SETPARAMS", &TPhysGeomCone::SetParams, kSetParams)
        .method("POINTDEPTH", &TPhysGeomCone::PointDepth, kPointDepth);
    // The open array of Single reaches C++ as Heights, a span that points at the samples without
    // owning them and carries their count. N travels apart from that count. Finite and Placeable
    // are both Boolean, so their order has to match the C++ constructor's.
    constexpr const char* kCreateTerrain =
        "constructor Create(Space: TPhysSpace; const Heights: array of Single; Length: Single; N: Integer; "
        "Finite, Placeable: Boolean);";
    // This entry and the next differ in the class they bind and in nothing else: constructor types
    // and both declarations are the same. A change to the terrain arguments therefore touches
    // kCreateTerrain and both lists of constructor types.
    reg.cls<TPhysGeomTerrainY, TPhysGeom>("TPHYSGEOMTERRAINY")
        .constructor<TPhysSpace*, Heights, float, std::int32_t, bool, bool>("CREATE", kCreateTerrain)
        .method("POINTDEPTH", &TPhysGeomTerrainY::PointDepth, kPointDepth);
    reg.cls<TPhysGeomTerrainZ, TPhysGeom>("TPHYSGEOMTERRAINZ")
        .constructor<TPhysSpace*, Heights, float, std::int32_t, bool, bool>("CREATE", kCreateTerrain)
        .method("POINTDEPTH", &TPhysGeomTerrainZ::PointDepth, kPointDepth);
    // Create sets the length alone; start and direction are set together by SetRay and read
    // together through GetRay's var arguments. In ODE the length is kept apart from them, so a ray
    // of length 10 from (0, 5, 0) along (0, -1, 0) ends at (0, -5, 0).
    reg.cls<TPhysGeomRay, TPhysGeom>("TPHYSGEOMRAY")
        .constructor<TPhysSpace*, float>("CREATE", "constructor Create(Space: TPhysSpace; Length: Single);")
        .method("GETLENGTH", &TPhysGeomRay::GetLength, "function GetLength: Single;")
        .method("SETLENGTH", &TPhysGeomRay::SetLength, "procedure SetLength(Length: Single);")
        .method("GETCLOSESTHIT", &TPhysGeomRay::GetClosestHit, "function GetClosestHit: Boolean;")
        .method("SETCLOSESTHIT", &TPhysGeomRay::SetClosestHit,
                "procedure SetClosestHit(ClosestHit: Boolean);")
        .method("GETRAY", &TPhysGeomRay::GetRay, "procedure GetRay(var Start, Direction: TVec3f);")
        .method("SETRAY", &TPhysGeomRay::SetRay, "procedure SetRay(const Start, Direction: TVec3f);");
    reg.cls<TPhysGeomTriMesh, TPhysGeom>("TPHYSGEOMTRIMESH")
        .constructor<TPhysSpace*, mesh::TMesh*>("CREATE",
                                                "constructor Create(Space: TPhysSpace; Mesh: TMesh);")
        .method("CLEARTCCACHE", &TPhysGeomTriMesh::ClearTCCache, "procedure ClearTCCache;");
    // SetGeom puts another geom inside this one. With a nonzero cleanup mode ODE destroys the
    // inner geom together with the transform, one of the cases PhysObject::odeObjectGone is there
    // for. Cleanup and Info are Integers, matching the int modes in ode_transform.h.
    reg.cls<TPhysGeomTransform, TPhysGeom>("TPHYSGEOMTRANSFORM")
        .constructor<TPhysSpace*>("CREATE", "constructor Create(Space: TPhysSpace);")
        .method("GETGEOM", &TPhysGeomTransform::GetGeom, "function GetGeom: TPhysGeom;")
        .method("SETGEOM", &TPhysGeomTransform::SetGeom, "procedure SetGeom(Geom: TPhysGeom);")
        .method("GETCLEANUP", &TPhysGeomTransform::GetCleanup, "function GetCleanup: Integer;")
        .method("SETCLEANUP", &TPhysGeomTransform::SetCleanup, "procedure SetCleanup(Mode: Integer);")
        .method("GETINFO", &TPhysGeomTransform::GetInfo, "function GetInfo: Integer;")
        .method("SETINFO", &TPhysGeomTransform::SetInfo, "procedure SetInfo(Mode: Integer);");
}

// The evaluated surface as the terrain sampling reads it.
class SurfaceHeights : public HeightSource {
  public:
    // Keeps a reference and no copy, so the surface has to outlive this adapter.
    explicit SurfaceHeights(const mesh::TEvaluator2D& surface) : surface_(surface) {}
    float originX() const override { return surface_.originX(); }
    float originZ() const override { return surface_.originZ(); }
    float sizeX() const override { return surface_.sizeX(); }
    float sizeZ() const override { return surface_.sizeZ(); }
    // The y of the evaluated point is the height; its x and z are dropped. If evaluate(2, 3) gives
    // a point with y = 7, the height at (2, 3) is 7, even when the point's own x and z differ from
    // 2 and 3.
    float heightAt(float x, float z) const override { return surface_.evaluate(x, z).y; }

  private:
    const mesh::TEvaluator2D& surface_;
};

// Stands between the script, which passes a TEvaluator2D or nil, and the terrain builder, which
// reads heights through the HeightSource interface. n and finite go on unchanged.
TPhysGeomTerrainY* terrainBySurface(mesh::TEvaluator2D* surface, std::int32_t n, bool finite) {
    // Has to come before the dereference below, which is undefined for a null pointer; a
    // PhysicsError reaches the script as an error it can catch. The message uses the function's
    // script name, not the C++ one.
    if (surface == nullptr) throw PhysicsError("PhysGeomTerrainByEvaluator2D needs a surface, not nil");
    // The adapter is a temporary that lives until this call is finished, so the builder may read
    // heights while it runs but must not keep a reference to it.
    return PhysGeomTerrainByEvaluator2D(SurfaceHeights(*surface), n, finite);
}

// The record gets its entry after registerGeom has already named TPhysSurface in GetSurface and
// SetSurface, but before PhysSurface, the function that returns one.
void registerFunctions(script::Registry& reg) {
    // Two Cardinals and ten Singles make 12 four-byte fields, 48 bytes. Change this text together
    // with the C++ struct, so that scripts and C++ agree on the order and type of the fields.
    reg.record<TPhysSurface>("TPHYSSURFACE",
                             "record Priority, Mode: Cardinal; Mu, Mu2, Bounce, BounceVel, SoftERP, SoftCFM, "
                             "Motion1, Motion2, Slip1, Slip2: Single; end;");
    // The twelve arguments follow the record's field order. Priority and Mode are Integer here but
    // Cardinal in the record.
    reg.function(
        "PHYSSURFACE", PhysSurface,
        "function PhysSurface(Priority, Mode: Integer; Mu, Mu2, Bounce, BounceVel, SoftERP, SoftCFM, "
        "Motion1, Motion2, Slip1, Slip2: Single): TPhysSurface;");
    // Step size comes first and duration second, here and in PhysicQuickStep; both are Singles, so
    // a swapped call still compiles. PhysicStepFast has an iteration limit in the second place
    // instead.
    reg.function("PHYSICSTEP", PhysicStep, "procedure PhysicStep(StepSize, Duration: Single);");
    reg.function("PHYSICQUICKSTEP", PhysicQuickStep,
                 "procedure PhysicQuickStep(StepSize, Duration: Single);");
    reg.function("PHYSICSTEPFAST", PhysicStepFast,
                 "procedure PhysicStepFast(StepSize: Single; MaxIterations: Integer);");
    reg.function("PHYSICSETMAXTIMESTEP", PhysicSetMaxTimeStep, "procedure PhysicSetMaxTimeStep(T: Single);");
    // Scripts need this before they create a wrapper: PhysObject's constructor calls requireOde,
    // which throws a PhysicsError naming this function as long as ODE is not open.
    reg.function("PHYSICINITIALIZE", PhysicInitialize, "function PhysicInitialize: Boolean;");
    // Terrain from the evaluated surface, where the surfaces are registered (the player registers
    // them before physics).
    if (reg.findClass(typeid(mesh::TEvaluator2D)) != nullptr) {
        // The declaration names TEvaluator2D, so the function is left out when that class has no
        // entry. Registering the surfaces after physics would make it disappear without an error
        // here.
        reg.function("PHYSGEOMTERRAINBYEVALUATOR2D", terrainBySurface,
                     "function PhysGeomTerrainByEvaluator2D(Evaluator: TEvaluator2D; N: Integer; "
                     "Finite: Boolean): TPhysGeomTerrainY;");
    }
}

}  // namespace

// Describes classes and functions to the registry and opens nothing in ODE itself. log is copied
// into the sink, while handles is kept as a plain pointer, so the table must outlive its use
// through the state. A second call replaces both with the new ones.
void registerPhysics(script::Registry& reg, core::HandleTable& handles, const core::Log& log) {
    PhysicsState& state = physicsState();
    // physicsLog drops its lines while no sink is set, so the sink is connected before anything is
    // registered.
    state.log = [log](std::string_view line) { log.tagged("Physics", line); };
    state.handles = &handles;
    // Bases stand ahead of the classes derived from them, so registerGeom precedes
    // registerGeomKinds. Types named inside declarations follow no such order.
    registerWorld(reg);
    registerSpaces(reg);
    registerJointGroupAndMass(reg);
    registerBody(reg);
    registerJoints(reg);
    registerGeom(reg);
    registerGeomKinds(reg);
    registerFunctions(reg);
}

// A script procedure named OnPhysContact that does not fit the event is reported once here, with
// the declaration it must have (in the log and on standard error, as the window's events are),
// and left unconnected.
void connectContactEvent(script::TPSExec& exec) {
    // Clearing first means that both early returns below leave the event empty, and a procedure
    // from a previously connected script cannot stay behind.
    physicsState().contactCallback = nullptr;
    script::ScriptProcedure* procedure = script::procedureByName(exec, "OnPhysContact");
    // A script without OnPhysContact is an ordinary case, so nothing is reported.
    if (procedure == nullptr) return;
    // The expected types repeat ContactCallback's parameters in order: two geom pointers, then the
    // surface by reference, which a script writes as a var parameter. An empty reason means that
    // the procedure fits. If ContactCallback changes, this list, the declaration quoted below and
    // the Callback type have to change with it.
    const std::string reason = script::callbackMismatch(
        *procedure, {script::nativeTypeOf<TPhysGeom*>(), script::nativeTypeOf<TPhysGeom*>(),
                     script::nativeTypeOf<TPhysSurface&>()});
    if (!reason.empty()) {
        const std::string text = "OnPhysContact does not fit its event: " + reason +
                                 "; it must be declared procedure OnPhysContact(Geom1, Geom2: TPhysGeom; "
                                 "var Surface: TPhysSurface);";
        physicsLog(text);
        // Standard error still gets the report when no log sink is connected. Passing the text
        // through %s keeps a percent sign in it from being read as a format.
        std::fprintf(stderr, "Error: %s\n", text.c_str());
        // contactCallback is still null from the start of the function, so a procedure with the
        // wrong parameters is not called.
        return;
    }
    // The surface is passed by reference, so what the script assigns to its var parameter changes
    // the surface chosen for this pair of geoms.
    const script::Callback<void(TPhysGeom*, TPhysGeom*, TPhysSurface&)> onContact(
        script::ProcedureValue{procedure});
    // The std::function takes its own copy of onContact, so the callback goes on working after
    // this local is gone.
    physicsState().contactCallback = ContactCallback(onContact);
}

// Run this before the connected script goes away, since the callback was built from a procedure
// found in it. Calling it with nothing connected changes nothing.
void disconnectContactEvent() {
    physicsState().contactCallback = nullptr;
}

// Hands out the objects as they are at the moment of the call. After PhysicInitialize has replaced
// them, the names have to be published again, or they go on standing for the earlier objects.
void publishPhysics(const std::function<void(std::string_view name, core::TObject* object)>& publish) {
    const PhysicsState& state = physicsState();
    // get() gives null for a wrapper that was not created or has been freed, so publish must
    // accept a null object with any of the three names.
    publish("CONTACTGROUP", state.contactGroup.get());
    publish("WORLD", state.world.get());
    publish("SPACE", state.space.get());
}

}  // namespace kx::physics
