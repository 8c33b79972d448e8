// TPhysJoint: the base of the eight joint kinds: an ODE joint in a world, optionally in a joint
// group, with the wrapper as the joint's user data.
//
// A joint in a group ends when the group is emptied or destroyed; the group then makes the
// wrapper forget it. Freeing the wrapper of a joint that a group still holds switches the joint
// off, since ODE frees group joints only with their group.
#pragma once

#include <cstdint>
#include <memory>

#include <ode/objects.h>

#include "math/types.h"
#include "physics/phys_object.h"

namespace kx::physics {

using math::TVec3f;

class TPhysBody;
class TPhysJointGroup;
class TPhysWorld;

class TPhysJoint : public PhysObject {
  public:
    ~TPhysJoint() override;

    void Attach(TPhysBody* body1, TPhysBody* body2);
    TPhysBody* GetBody(std::int32_t index);
    std::int32_t GetType();
    void SetFixed();
    // The joint gets its own feedback record, which every step overwrites with the force and
    // torque the joint applies to its two bodies.
    void SetFeedback(const TVec3f& force1, const TVec3f& torque1, const TVec3f& force2,
                     const TVec3f& torque2);
    void GetFeedback(TVec3f& force1, TVec3f& torque1, TVec3f& force2, TVec3f& torque2);

    dJointID id() const;
    dWorldID world() const { return world_; }
    void odeObjectGone() override { id_ = nullptr; }
    void releaseOde() override;
    int releaseRank() const override { return 2; }

  protected:
    using Creator = dJointID (*)(dWorldID, dJointGroupID);
    TPhysJoint(TPhysWorld* world, TPhysJointGroup* group, Creator create);

  private:
    dJointID id_ = nullptr;
    dWorldID world_ = nullptr;
    PhysRef<TPhysJointGroup> group_;
    std::unique_ptr<dJointFeedback> feedback_;
};

// The installed ODE's number of a joint parameter as scripts number them (limits and motors
// 0 to 8, suspension 9 and 10, in groups of 256 for the second and third axis); -1 for a number
// that names no parameter.
int odeJointParam(std::int32_t param);

}  // namespace kx::physics
