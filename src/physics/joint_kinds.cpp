/*
 * Forwards the calls of each joint kind to the ODE functions of that kind. A call first takes the
 * joint from id(), which throws when the joint is gone, and then either calls ODE directly or
 * passes the ODE function as a pointer to one of four small helpers for vectors and numbered
 * parameters. Values change between float and ODE's dReal on the way. Setting a hinge-2 axis takes
 * more care, since it may have to move the other axis too.
 */
#include "physics/joint_kinds.h"

#include <ode/odemath.h>

#include "physics/ode_convert.h"

namespace kx::physics {

namespace {

using VectorGetter = void (*)(dJointID, dVector3);
using VectorSetter = void (*)(dJointID, dReal, dReal, dReal);
using ParamGetter = dReal (*)(dJointID, int);
using ParamSetter = void (*)(dJointID, int, dReal);

// ODE's vector getters fill an array of the caller instead of returning a value; this turns any of
// them into a function that returns a TVec3f.
TVec3f vectorOf(dJointID joint, VectorGetter get) {
    dVector3 v;
    get(joint, v);
    return toVec3f(v);
}

void setVector(dJointID joint, VectorSetter set, const TVec3f& v) {
    set(joint, v.x, v.y, v.z);
}

// A number that names no parameter reads as 0 without asking ODE: 11 becomes -1 in odeJointParam
// and gives 0.0f. The callers evaluate id() first, so a joint that is gone throws even then.
float paramOf(dJointID joint, ParamGetter get, std::int32_t param) {
    const int ode = odeJointParam(param);
    return ode < 0 ? 0.0f : static_cast<float>(get(joint, ode));
}

// An unknown parameter number is ignored, so a script gets no error for it.
void setParam(dJointID joint, ParamSetter set, std::int32_t param, float value) {
    const int ode = odeJointParam(param);
    if (ode >= 0) set(joint, ode, value);
}

bool parallel(const dVector3 a, const dVector3 b) {
    dVector3 cross;
    dCalcVectorCross3(cross, a, b);
    // The squared cross product is |a|² |b|² sin², so the test asks for a sine of at most 1e-6
    // whatever the lengths. (2, 0, 0) and (-3, 0, 0) give 0 and count as parallel, as opposite
    // directions do; (2, 0, 0) and (0, 3, 0) give 36 against 36e-12 and do not. A zero vector is
    // parallel to everything, because both sides are 0.
    return dCalcVectorLengthSquare3(cross) <=
           1e-12 * dCalcVectorLengthSquare3(a) * dCalcVectorLengthSquare3(b);
}

}  // namespace

// ---- angular motor ----------------------------------------------------------------------

TPhysJointAMotor::TPhysJointAMotor(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateAMotor) {}
// ODE counts the motor's axes from 0 to 2. In user mode this returns what SetAngle stored, in
// Euler mode the angle ODE worked out itself.
float TPhysJointAMotor::GetAngle(std::int32_t axis) {
    return static_cast<float>(dJointGetAMotorAngle(id(), axis));
}
float TPhysJointAMotor::GetAngleRate(std::int32_t axis) {
    return static_cast<float>(dJointGetAMotorAngleRate(id(), axis));
}
TVec3f TPhysJointAMotor::GetAxis(std::int32_t axis) {
    dVector3 v;
    dJointGetAMotorAxis(id(), axis, v);
    return toVec3f(v);
}
std::int32_t TPhysJointAMotor::GetAxisRel(std::int32_t axis) {
    return dJointGetAMotorAxisRel(id(), axis);
}
std::int32_t TPhysJointAMotor::GetMode() {
    return dJointGetAMotorMode(id());
}
// Switching to Euler mode fixes the number of axes at three and takes the bodies' present pose as
// the reference, so bodies and axes have to be set before it.
void TPhysJointAMotor::SetMode(std::int32_t mode) {
    dJointSetAMotorMode(id(), mode);
}
std::int32_t TPhysJointAMotor::GetNumAxes() {
    return dJointGetAMotorNumAxes(id());
}
// Has an effect in user mode only; in Euler mode the count stays 3.
void TPhysJointAMotor::SetNumAxes(std::int32_t count) {
    dJointSetAMotorNumAxes(id(), count);
}
float TPhysJointAMotor::GetParam(std::int32_t param) {
    return paramOf(id(), dJointGetAMotorParam, param);
}
void TPhysJointAMotor::SetParam(std::int32_t param, float value) {
    setParam(id(), dJointSetAMotorParam, param, value);
}
// ODE keeps this angle only in user mode, where it cannot measure one: the script has to renew it
// as the bodies turn, or the stops work from an old angle.
void TPhysJointAMotor::SetAngle(std::int32_t axis, float angle) {
    dJointSetAMotorAngle(id(), axis, angle);
}
// rel says what the axis turns with: 0 the world, 1 the first body, 2 the second. The direction d
// is in world coordinates in each case.
void TPhysJointAMotor::SetAxis(std::int32_t axis, std::int32_t rel, const TVec3f& d) {
    dJointSetAMotorAxis(id(), axis, rel, d.x, d.y, d.z);
}
// Each torque acts about its own axis, on the two bodies in opposite senses, and counts for the
// next step only. Torques beyond the number of axes in use are dropped.
void TPhysJointAMotor::AddTorques(float torque1, float torque2, float torque3) {
    dJointAddAMotorTorques(id(), torque1, torque2, torque3);
}

// ---- ball -------------------------------------------------------------------------------

TPhysJointBall::TPhysJointBall(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateBall) {}
TVec3f TPhysJointBall::GetAnchor() {
    return vectorOf(id(), dJointGetBallAnchor);
}
// The same point as GetAnchor, seen from the second body; the distance between the two is the
// joint's error.
TVec3f TPhysJointBall::GetAnchor2() {
    return vectorOf(id(), dJointGetBallAnchor2);
}
// ODE stores the world point relative to the attached bodies where they are now, so Attach has to
// come first.
void TPhysJointBall::SetAnchor(const TVec3f& anchor) {
    setVector(id(), dJointSetBallAnchor, anchor);
}

// ---- fixed ------------------------------------------------------------------------------

TPhysJointFixed::TPhysJointFixed(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateFixed) {}

// ---- hinge ------------------------------------------------------------------------------

TPhysJointHinge::TPhysJointHinge(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateHinge) {}
TVec3f TPhysJointHinge::GetAnchor() {
    return vectorOf(id(), dJointGetHingeAnchor);
}
TVec3f TPhysJointHinge::GetAnchor2() {
    return vectorOf(id(), dJointGetHingeAnchor2);
}
void TPhysJointHinge::SetAnchor(const TVec3f& anchor) {
    setVector(id(), dJointSetHingeAnchor, anchor);
}
TVec3f TPhysJointHinge::GetAxis() {
    return vectorOf(id(), dJointGetHingeAxis);
}
// Makes the bodies' present relative rotation the zero of GetAngle, so the axis is set while they
// stand in the rest pose.
void TPhysJointHinge::SetAxis(const TVec3f& axis) {
    setVector(id(), dJointSetHingeAxis, axis);
}
// In radians between -pi and pi, so it jumps when the hinge turns past half a circle.
float TPhysJointHinge::GetAngle() {
    return static_cast<float>(dJointGetHingeAngle(id()));
}
float TPhysJointHinge::GetAngleRate() {
    return static_cast<float>(dJointGetHingeAngleRate(id()));
}
float TPhysJointHinge::GetParam(std::int32_t param) {
    return paramOf(id(), dJointGetHingeParam, param);
}
void TPhysJointHinge::SetParam(std::int32_t param, float value) {
    setParam(id(), dJointSetHingeParam, param, value);
}
void TPhysJointHinge::AddTorque(float torque) {
    dJointAddHingeTorque(id(), torque);
}

// ---- hinge 2 ----------------------------------------------------------------------------

TPhysJointHinge2::TPhysJointHinge2(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateHinge2) {}
TVec3f TPhysJointHinge2::GetAnchor() {
    return vectorOf(id(), dJointGetHinge2Anchor);
}
TVec3f TPhysJointHinge2::GetAnchor2() {
    return vectorOf(id(), dJointGetHinge2Anchor2);
}
void TPhysJointHinge2::SetAnchor(const TVec3f& anchor) {
    setVector(id(), dJointSetHinge2Anchor, anchor);
}
TVec3f TPhysJointHinge2::GetAxis1() {
    return vectorOf(id(), dJointGetHinge2Axis1);
}
TVec3f TPhysJointHinge2::GetAxis2() {
    return vectorOf(id(), dJointGetHinge2Axis2);
}
// The installed ODE refuses two parallel hinge-2 axes at any moment, so setting the first axis
// along the current second one (a script about to set the second one too) would fail halfway.
// The other axis then takes the changed axis's old direction, which is not parallel to the new.
void TPhysJointHinge2::SetAxis1(const TVec3f& axis) {
    const dJointID joint = id();
    // Both old axes are read before the change, since either may be needed as the replacement.
    dVector3 a, old1, old2;
    toOde(axis, a);
    dJointGetHinge2Axis1(joint, old1);
    dJointGetHinge2Axis2(joint, old2);
    // A null axis leaves that axis alone. With axes (1, 0, 0) and (0, 1, 0), setting the first to
    // (0, 1, 0) gives the second (1, 0, 0); a following SetAxis2 with (1, 0, 0) or another
    // direction not parallel to the first then goes through unaided.
    dJointSetHinge2Axes(joint, a, parallel(a, old2) ? old1 : nullptr);
}
void TPhysJointHinge2::SetAxis2(const TVec3f& axis) {
    const dJointID joint = id();
    dVector3 a, old1, old2;
    toOde(axis, a);
    dJointGetHinge2Axis1(joint, old1);
    dJointGetHinge2Axis2(joint, old2);
    // The mirror of SetAxis1: when the new second axis lies along the first, the first takes the
    // old second direction.
    dJointSetHinge2Axes(joint, parallel(a, old1) ? old2 : nullptr, a);
}
float TPhysJointHinge2::GetAngle1() {
    return static_cast<float>(dJointGetHinge2Angle1(id()));
}
float TPhysJointHinge2::GetAngle1Rate() {
    return static_cast<float>(dJointGetHinge2Angle1Rate(id()));
}
float TPhysJointHinge2::GetAngle2Rate() {
    return static_cast<float>(dJointGetHinge2Angle2Rate(id()));
}
float TPhysJointHinge2::GetParam(std::int32_t param) {
    return paramOf(id(), dJointGetHinge2Param, param);
}
void TPhysJointHinge2::SetParam(std::int32_t param, float value) {
    setParam(id(), dJointSetHinge2Param, param, value);
}
// The first torque acts about axis 1, the second about axis 2.
void TPhysJointHinge2::AddTorques(float torque1, float torque2) {
    dJointAddHinge2Torques(id(), torque1, torque2);
}

void TPhysJointHinge2::Correct() {
    const dJointID joint = id();
    // All three are read before anything is set, so the new reference describes a single pose. The
    // anchor is the first body's view, and setting it moves the second body's view onto it.
    dVector3 anchor, axis1, axis2;
    dJointGetHinge2Anchor(joint, anchor);
    dJointGetHinge2Axis1(joint, axis1);
    dJointGetHinge2Axis2(joint, axis2);
    dJointSetHinge2Anchor(joint, anchor[0], anchor[1], anchor[2]);
    dJointSetHinge2Axes(joint, axis1, axis2);
}

// ---- slider -----------------------------------------------------------------------------

TPhysJointSlider::TPhysJointSlider(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateSlider) {}
TVec3f TPhysJointSlider::GetAxis() {
    return vectorOf(id(), dJointGetSliderAxis);
}
// Also takes the bodies' present offset as position 0, so GetPosition measures the travel since
// this call.
void TPhysJointSlider::SetAxis(const TVec3f& axis) {
    setVector(id(), dJointSetSliderAxis, axis);
}
float TPhysJointSlider::GetPosition() {
    return static_cast<float>(dJointGetSliderPosition(id()));
}
float TPhysJointSlider::GetPositionRate() {
    return static_cast<float>(dJointGetSliderPositionRate(id()));
}
float TPhysJointSlider::GetParam(std::int32_t param) {
    return paramOf(id(), dJointGetSliderParam, param);
}
void TPhysJointSlider::SetParam(std::int32_t param, float value) {
    setParam(id(), dJointSetSliderParam, param, value);
}
// Pushes the bodies along the axis in opposite directions, for the next step only.
void TPhysJointSlider::AddForce(float force) {
    dJointAddSliderForce(id(), force);
}

// ---- universal --------------------------------------------------------------------------

TPhysJointUniversal::TPhysJointUniversal(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreateUniversal) {}
TVec3f TPhysJointUniversal::GetAnchor() {
    return vectorOf(id(), dJointGetUniversalAnchor);
}
TVec3f TPhysJointUniversal::GetAnchor2() {
    return vectorOf(id(), dJointGetUniversalAnchor2);
}
void TPhysJointUniversal::SetAnchor(const TVec3f& anchor) {
    setVector(id(), dJointSetUniversalAnchor, anchor);
}
TVec3f TPhysJointUniversal::GetAxis1() {
    return vectorOf(id(), dJointGetUniversalAxis1);
}
TVec3f TPhysJointUniversal::GetAxis2() {
    return vectorOf(id(), dJointGetUniversalAxis2);
}
// Axis 1 is fixed to the first body and axis 2 to the second; ODE expects them to be
// perpendicular. Setting either one restarts both angles from the present pose.
void TPhysJointUniversal::SetAxis1(const TVec3f& axis) {
    setVector(id(), dJointSetUniversalAxis1, axis);
}
void TPhysJointUniversal::SetAxis2(const TVec3f& axis) {
    setVector(id(), dJointSetUniversalAxis2, axis);
}
float TPhysJointUniversal::GetAngle1() {
    return static_cast<float>(dJointGetUniversalAngle1(id()));
}
float TPhysJointUniversal::GetAngle2() {
    return static_cast<float>(dJointGetUniversalAngle2(id()));
}
float TPhysJointUniversal::GetAngle1Rate() {
    return static_cast<float>(dJointGetUniversalAngle1Rate(id()));
}
float TPhysJointUniversal::GetAngle2Rate() {
    return static_cast<float>(dJointGetUniversalAngle2Rate(id()));
}
float TPhysJointUniversal::GetParam(std::int32_t param) {
    return paramOf(id(), dJointGetUniversalParam, param);
}
void TPhysJointUniversal::SetParam(std::int32_t param, float value) {
    setParam(id(), dJointSetUniversalParam, param, value);
}
void TPhysJointUniversal::AddTorques(float torque1, float torque2) {
    dJointAddUniversalTorques(id(), torque1, torque2);
}

// ---- plane 2D ---------------------------------------------------------------------------

TPhysJointPlane2D::TPhysJointPlane2D(TPhysWorld* world, TPhysJointGroup* group)
    : TPhysJoint(world, group, dJointCreatePlane2D) {}
// The X, Y and angle motors of the plane are separate in ODE, so the method chooses the motor and
// param names the setting within it.
void TPhysJointPlane2D::SetXParam(std::int32_t param, float value) {
    setParam(id(), dJointSetPlane2DXParam, param, value);
}
void TPhysJointPlane2D::SetYParam(std::int32_t param, float value) {
    setParam(id(), dJointSetPlane2DYParam, param, value);
}
void TPhysJointPlane2D::SetAngleParam(std::int32_t param, float value) {
    setParam(id(), dJointSetPlane2DAngleParam, param, value);
}

}  // namespace kx::physics
