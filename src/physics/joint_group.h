// TPhysJointGroup: an ODE joint group. It knows the wrappers of the joints created in it, because
// emptying or destroying the group ends those joints.
#pragma once

#include <cstdint>
#include <vector>

#include <ode/objects.h>

#include "physics/phys_object.h"

namespace kx::physics {

class TPhysJoint;

class TPhysJointGroup : public PhysObject {
  public:
    explicit TPhysJointGroup(std::int32_t maxSize);
    ~TPhysJointGroup() override;

    void Empty();

    dJointGroupID id() const;
    bool alive() const { return id_ != nullptr; }
    void addMember(TPhysJoint& joint) { members_.push_back(&joint); }
    void removeMember(TPhysJoint& joint);
    // A re-initialisation gives the process-wide contact group a new ODE group.
    void rebind(dJointGroupID id) { id_ = id; }

    void odeObjectGone() override;
    void releaseOde() override;
    int releaseRank() const override { return 3; }

  private:
    void forgetMembers();

    dJointGroupID id_;
    std::vector<TPhysJoint*> members_;
};

}  // namespace kx::physics
