/*
 * Ends joint wrappers together with their ODE group. Emptying, destroying and losing the group all
 * go through forgetMembers() first, so no member keeps the id of a joint that ODE has freed. After
 * Empty() the group can take new joints; after the other two id() throws until rebind().
 */
#include "physics/joint_group.h"

#include <algorithm>
#include <utility>

#include "physics/joint.h"
#include "physics/physics_error.h"

namespace kx::physics {

// ODE no longer uses the size; it is kept for the script's sake.
TPhysJointGroup::TPhysJointGroup(std::int32_t maxSize) : id_(dJointGroupCreate(std::max(maxSize, 0))) {}

TPhysJointGroup::~TPhysJointGroup() {
    TPhysJointGroup::releaseOde();
}

dJointGroupID TPhysJointGroup::id() const {
    if (id_ == nullptr) throw PhysicsError("the joint group belongs to a closed physics world");
    return id_;
}

void TPhysJointGroup::removeMember(TPhysJoint& joint) {
    members_.erase(std::remove(members_.begin(), members_.end(), &joint), members_.end());
}

void TPhysJointGroup::forgetMembers() {
    for (TPhysJoint* joint : std::exchange(members_, {}))
        joint->odeObjectGone();
}

void TPhysJointGroup::Empty() {
    // id() comes first, so a closed group throws before any wrapper is touched.
    const dJointGroupID group = id();
    forgetMembers();
    dJointGroupEmpty(group);
}

void TPhysJointGroup::releaseOde() {
    if (id_ == nullptr) return;
    forgetMembers();
    dJointGroupDestroy(std::exchange(id_, nullptr));
}

void TPhysJointGroup::odeObjectGone() {
    forgetMembers();
    id_ = nullptr;
}

}  // namespace kx::physics
