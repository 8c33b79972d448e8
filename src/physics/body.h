// TPhysBody: an ODE rigid body, its own TPhysMass, and the scene object it moves.
//
// Bodies join the process-wide body list in creation order (up to 4096); after every global step
// each listed body with an attached object copies its position and rotation into the object and
// widens the box its positions have swept, which GetMaxPositionDifference measures for settle
// detection.
#pragma once

#include <cstdint>

#include <ode/objects.h>

#include "math/types.h"
#include "physics/phys_object.h"

namespace kx::scene {
class TObj;
}

namespace kx::physics {

using math::TMat4f;
using math::TQuat4f;
using math::TVec3f;

class TPhysMass;
class TPhysWorld;

class TPhysBody : public PhysObject {
  public:
    explicit TPhysBody(TPhysWorld* world);
    ~TPhysBody() override;

    void AddForce(const TVec3f& force);
    void AddForceAtPos(const TVec3f& force, const TVec3f& position);
    void AddForceAtRelPos(const TVec3f& force, const TVec3f& position);
    void AddRelForce(const TVec3f& force);
    void AddRelForceAtPos(const TVec3f& force, const TVec3f& position);
    void AddRelForceAtRelPos(const TVec3f& force, const TVec3f& position);
    void AddRelTorque(const TVec3f& torque);
    void AddTorque(const TVec3f& torque);
    void Enable();
    void Disable();
    bool IsEnabled();
    TVec3f GetAngularVel();
    void SetAngularVel(const TVec3f& velocity);
    TVec3f GetLinearVel();
    void SetLinearVel(const TVec3f& velocity);
    TVec3f GetForce();
    void SetForce(const TVec3f& force);
    TVec3f GetTorque();
    void SetTorque(const TVec3f& torque);
    TVec3f GetPosition();
    void SetPosition(const TVec3f& position);
    TMat4f GetRotation();
    void SetRotation(const TMat4f& rotation);
    TQuat4f GetQuaternion();
    void SetQuaternion(const TQuat4f& quaternion);
    TVec3f GetFiniteRotationAxis();
    void SetFiniteRotationAxis(const TVec3f& axis);
    std::int32_t GetFiniteRotationMode();
    void SetFiniteRotationMode(std::int32_t mode);
    std::int32_t GetGravityMode();
    void SetGravityMode(std::int32_t mode);
    std::int32_t GetNumJoints();
    // ODE's joint at that index as a handle; 0 past the last one.
    std::int32_t GetJoint(std::int32_t index);
    TVec3f GetPointVel(const TVec3f& point);
    TVec3f GetPosRelPoint(const TVec3f& point);
    TVec3f GetRelPointPos(const TVec3f& point);
    TVec3f GetRelPointVel(const TVec3f& point);
    TVec3f VectorFromWorld(const TVec3f& v);
    TVec3f VectorToWorld(const TVec3f& v);

    float GetAutoDisableLinearThreshold();
    void SetAutoDisableLinearThreshold(float threshold);
    float GetAutoDisableAngularThreshold();
    void SetAutoDisableAngularThreshold(float threshold);
    std::int32_t GetAutoDisableSteps();
    void SetAutoDisableSteps(std::int32_t steps);
    float GetAutoDisableTime();
    void SetAutoDisableTime(float time);
    bool GetAutoDisableFlag();
    void SetAutoDisableFlag(bool flag);
    void SetAutoDisableDefaults();

    // The body's own mass, refreshed from ODE.
    TPhysMass* GetMass();
    // Copies the record into the body's own mass and applies it.
    void SetMass(TPhysMass* mass);

    // The scene object the body moves. The attached object's Data holds the body's handle; an
    // object left behind gets Data 0.
    void SetObj(scene::TObj* obj);
    scene::TObj* GetObj() const { return obj_; }
    // Starts the swept box at the object's position (nothing without an object).
    void ResetPositionDifference();
    // The largest extent of the box the object's position swept since the last reset; 0 without
    // an object.
    float GetMaxPositionDifference();
    // After a step: the object takes the body's position and rotation; the swept box grows.
    void synchronise();
    // The attached object is being destroyed.
    void objectGone() { obj_ = nullptr; }

    dBodyID id() const;
    bool alive() const { return id_ != nullptr; }
    // The mass wrapper is being freed.
    void forgetMass(TPhysMass* mass);
    // Leaves the process-wide body list (a re-initialisation empties it).
    void unlist() { listed_ = false; }
    bool listed() const { return listed_; }

    void odeObjectGone() override;
    void releaseOde() override;
    int releaseRank() const override { return 4; }

  private:
    void detachObject();

    dBodyID id_;
    TPhysMass* mass_ = nullptr;
    bool listed_ = false;
    scene::TObj* obj_ = nullptr;
    TVec3f minPosition_{0, 0, 0};
    TVec3f maxPosition_{0, 0, 0};
};

// The wrapper of an ODE body, from its user data; null for none.
TPhysBody* bodyWrapper(dBodyID body);

}  // namespace kx::physics
