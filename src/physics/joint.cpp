/*
 * Ties the life of an ODE joint to its wrapper. The constructor creates the joint, stores the
 * wrapper as its user data and enters it in the group, if there is one. From then on calls reach
 * ODE through id(), which throws once the joint is gone. A joint without a group is destroyed with
 * its wrapper, while a grouped one is only switched off and left for its group to free.
 */
#include "physics/joint.h"

#include <utility>

#include "physics/arguments.h"
#include "physics/body.h"
#include "physics/joint_group.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"
#include "physics/world.h"

namespace kx::physics {

int odeJointParam(std::int32_t param) {
    // The installed ODE added the low and high velocity limits after Vel, and ERP at the end.
    static constexpr int kInGroup[] = {
        dParamLoStop, dParamHiStop,  dParamVel,     dParamFMax,          dParamFudgeFactor,  dParamBounce,
        dParamCFM,    dParamStopERP, dParamStopCFM, dParamSuspensionERP, dParamSuspensionCFM};
    constexpr std::int32_t kGroupSize = 0x100;
    const std::int32_t group = param / kGroupSize;
    const std::int32_t index = param % kGroupSize;
    // Negative numbers must be refused, as their remainder would index before the table. For
    // example, 258 is group 1, index 2, giving dParamGroup + dParamVel, while 11 lies past the
    // last index, 10, and gives -1.
    if (param < 0 || group > 2 || index >= static_cast<std::int32_t>(std::size(kInGroup))) return -1;
    return group * dParamGroup + kInGroup[index];
}

TPhysJoint::TPhysJoint(TPhysWorld* world, TPhysJointGroup* group, Creator create)
    : world_(required(world, "the world of a joint").id()), group_(group) {
    id_ = create(world_, group != nullptr ? group->id() : nullptr);
    dJointSetData(id_, this);
    if (group != nullptr) group->addMember(*this);
}

TPhysJoint::~TPhysJoint() {
    TPhysJoint::releaseOde();
    if (TPhysJointGroup* group = group_.get()) group->removeMember(*this);
}

void TPhysJoint::releaseOde() {
    if (id_ == nullptr) return;
    const dJointID joint = std::exchange(id_, nullptr);
    dJointSetData(joint, nullptr);
    if (group_) {
        // The ODE joint lives on until its group ends, so it must drop the feedback record, which
        // dies with this wrapper.
        dJointSetFeedback(joint, nullptr);
        dJointDisable(joint);
    } else {
        dJointDestroy(joint);
    }
}

dJointID TPhysJoint::id() const {
    if (id_ == nullptr) throw PhysicsError("the joint is gone: its group was emptied or its world closed");
    return id_;
}

// A null body stands for the static world.
void TPhysJoint::Attach(TPhysBody* body1, TPhysBody* body2) {
    dJointAttach(id(), body1 != nullptr ? body1->id() : nullptr, body2 != nullptr ? body2->id() : nullptr);
}

TPhysBody* TPhysJoint::GetBody(std::int32_t index) {
    if (index != 0 && index != 1) return nullptr;
    return bodyWrapper(dJointGetBody(id(), index));
}

std::int32_t TPhysJoint::GetType() {
    return dJointGetType(id());
}
void TPhysJoint::SetFixed() {
    dJointSetFixed(id());
}

void TPhysJoint::SetFeedback(const TVec3f& force1, const TVec3f& torque1, const TVec3f& force2,
                             const TVec3f& torque2) {
    const dJointID joint = id();
    // The record is allocated once and reused, so the address ODE holds stays valid.
    if (!feedback_) feedback_ = std::make_unique<dJointFeedback>();
    toOde(force1, feedback_->f1);
    toOde(torque1, feedback_->t1);
    toOde(force2, feedback_->f2);
    toOde(torque2, feedback_->t2);
    dJointSetFeedback(joint, feedback_.get());
}

void TPhysJoint::GetFeedback(TVec3f& force1, TVec3f& torque1, TVec3f& force2, TVec3f& torque2) {
    // Called only for its exception when the joint is gone.
    id();
    if (!feedback_) {
        force1 = torque1 = force2 = torque2 = TVec3f{0, 0, 0};
        return;
    }
    force1 = toVec3f(feedback_->f1);
    torque1 = toVec3f(feedback_->t1);
    force2 = toVec3f(feedback_->f2);
    torque2 = toVec3f(feedback_->t2);
}

}  // namespace kx::physics
