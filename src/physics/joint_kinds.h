// The eight joint kinds. Method M of kind K calls ODE's dJoint<verb>K<rest> on the joint
// (SetAxis of a hinge: dJointSetHingeAxis); parameter numbers go through odeJointParam.
#pragma once

#include <cstdint>

#include "physics/joint.h"

namespace kx::physics {

class TPhysJointAMotor : public TPhysJoint {
  public:
    TPhysJointAMotor(TPhysWorld* world, TPhysJointGroup* group);
    float GetAngle(std::int32_t axis);
    float GetAngleRate(std::int32_t axis);
    TVec3f GetAxis(std::int32_t axis);
    std::int32_t GetAxisRel(std::int32_t axis);
    std::int32_t GetMode();
    void SetMode(std::int32_t mode);
    std::int32_t GetNumAxes();
    void SetNumAxes(std::int32_t count);
    float GetParam(std::int32_t param);
    void SetParam(std::int32_t param, float value);
    void SetAngle(std::int32_t axis, float angle);
    void SetAxis(std::int32_t axis, std::int32_t rel, const TVec3f& direction);
    void AddTorques(float torque1, float torque2, float torque3);
};

class TPhysJointBall : public TPhysJoint {
  public:
    TPhysJointBall(TPhysWorld* world, TPhysJointGroup* group);
    TVec3f GetAnchor();
    TVec3f GetAnchor2();
    void SetAnchor(const TVec3f& anchor);
};

class TPhysJointFixed : public TPhysJoint {
  public:
    TPhysJointFixed(TPhysWorld* world, TPhysJointGroup* group);
};

class TPhysJointHinge : public TPhysJoint {
  public:
    TPhysJointHinge(TPhysWorld* world, TPhysJointGroup* group);
    TVec3f GetAnchor();
    TVec3f GetAnchor2();
    void SetAnchor(const TVec3f& anchor);
    TVec3f GetAxis();
    void SetAxis(const TVec3f& axis);
    float GetAngle();
    float GetAngleRate();
    float GetParam(std::int32_t param);
    void SetParam(std::int32_t param, float value);
    void AddTorque(float torque);
};

class TPhysJointHinge2 : public TPhysJoint {
  public:
    TPhysJointHinge2(TPhysWorld* world, TPhysJointGroup* group);
    TVec3f GetAnchor();
    TVec3f GetAnchor2();
    void SetAnchor(const TVec3f& anchor);
    TVec3f GetAxis1();
    TVec3f GetAxis2();
    void SetAxis1(const TVec3f& axis);
    void SetAxis2(const TVec3f& axis);
    float GetAngle1();
    float GetAngle1Rate();
    float GetAngle2Rate();
    float GetParam(std::int32_t param);
    void SetParam(std::int32_t param, float value);
    void AddTorques(float torque1, float torque2);
    // Takes the joint as it is now as its new reference: the anchor seen from the first body and
    // both axes are set again, which clears the drift between the two bodies' views of the joint
    // and makes the current steering angle zero.
    void Correct();
};

class TPhysJointSlider : public TPhysJoint {
  public:
    TPhysJointSlider(TPhysWorld* world, TPhysJointGroup* group);
    TVec3f GetAxis();
    void SetAxis(const TVec3f& axis);
    float GetPosition();
    float GetPositionRate();
    float GetParam(std::int32_t param);
    void SetParam(std::int32_t param, float value);
    void AddForce(float force);
};

class TPhysJointUniversal : public TPhysJoint {
  public:
    TPhysJointUniversal(TPhysWorld* world, TPhysJointGroup* group);
    TVec3f GetAnchor();
    TVec3f GetAnchor2();
    void SetAnchor(const TVec3f& anchor);
    TVec3f GetAxis1();
    TVec3f GetAxis2();
    void SetAxis1(const TVec3f& axis);
    void SetAxis2(const TVec3f& axis);
    float GetAngle1();
    float GetAngle2();
    float GetAngle1Rate();
    float GetAngle2Rate();
    float GetParam(std::int32_t param);
    void SetParam(std::int32_t param, float value);
    void AddTorques(float torque1, float torque2);
};

class TPhysJointPlane2D : public TPhysJoint {
  public:
    TPhysJointPlane2D(TPhysWorld* world, TPhysJointGroup* group);
    void SetXParam(std::int32_t param, float value);
    void SetYParam(std::int32_t param, float value);
    void SetAngleParam(std::int32_t param, float value);
};

}  // namespace kx::physics
