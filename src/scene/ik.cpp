#include "scene/ik.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/object.h"
#include "math/construct.h"
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/rotation.h"
#include "math/vector.h"
#include "scene/obj.h"

namespace kx::scene {

namespace {

using math::TVec3f;

constexpr float kUnlimitedRange = 0.0001f;

struct Chain {
    core::ObjectRef owner = 0;  // the object whose joints the entries name
    std::vector<std::int32_t> joints;
};

Chain& chain() {
    static Chain instance;
    return instance;
}

// The joints of the chain when it belongs to `obj` and every entry still names one of its
// joints; otherwise none.
std::vector<TJoint*> chainJoints(TObj& obj) {
    std::vector<TJoint*> joints;
    if (chain().owner != obj.ref()) return joints;
    for (const std::int32_t index : chain().joints) {
        TJoint* joint = obj.skeleton().joint(index);
        if (joint == nullptr) return {};
        joints.push_back(joint);
    }
    return joints;
}

// Each joint's matrix from its rest pose and working rotation, from the chain end toward the
// effector, under the parent's present matrix.
void composeChain(Skeleton& s, const std::vector<TJoint*>& joints) {
    for (auto it = joints.rbegin(); it != joints.rend(); ++it) {
        TJoint& joint = **it;
        TMat4f current = math::MatrixPostMultiply(joint.LocalMatrix, math::MatrixFromQuaternion(joint.BlendRot));
        if (const TJoint* parent = s.parentOf(joint)) current = math::MatrixPostMultiply(parent->CurrentMatrix, current);
        joint.CurrentMatrix = current;
    }
}

float signOf(float x) {
    return x >= 0 ? 1.0f : -1.0f;
}

// The hinge angle of a rotation: the angle that AxisRotationToMatrix(axis, angle) takes to turn a
// vector square to the axis as the rotation does. (Euler angles passed through AxisRotation would
// come out with the opposite sign, and not at all for oblique axes, so the limits would mirror.)
float hingeAngle(const TMat4f& rotation, const TVec3f& axis) {
    const TVec3f u = math::VectorNormalizeVec(axis);
    const TVec3f p = math::VectorNormalizeVec(math::VectorCross(u, std::fabs(u.x) < 0.9f ? TVec3f{1, 0, 0} : TVec3f{0, 1, 0}));
    TVec3f q;
    math::VectorTransformTo3(p, q, rotation);
    // AxisRotationToMatrix turns clockwise seen from the tip of the axis: the negated
    // counter-clockwise angle.
    const double counterClockwise = std::atan2(math::VectorDot(u, math::VectorCross(p, q)), math::VectorDot(p, q));
    return static_cast<float>(-counterClockwise * 180.0 / std::numbers::pi);
}

TMat4f limitHinge(const TMat4f& rotation, const TJoint& joint) {
    if (std::fabs(joint.IKRange) <= kUnlimitedRange) return rotation;
    const float angle = hingeAngle(rotation, joint.IKAxis);
    if (angle < joint.IKMin) return math::AxisRotationToMatrix(joint.IKAxis, joint.IKMin);
    if (angle > joint.IKMin + joint.IKRange) return math::AxisRotationToMatrix(joint.IKAxis, joint.IKMin + joint.IKRange);
    return rotation;
}

// Turns joint `k` of the chain about its hinge toward the target.
void turnJoint(Skeleton& s, const std::vector<TJoint*>& joints, std::size_t k, const TVec3f& target) {
    composeChain(s, joints);
    const TVec3f effector = math::VectorTransformation(joints[0]->OriginPos, joints[1]->CurrentMatrix);
    const TVec3f d = math::VectorSub(target, effector);
    TJoint& joint = *joints[k];
    const TJoint& child = *joints[k - 1];
    const TVec3f& offset = child.OriginPos;
    if (offset.x == 0 && offset.y == 0 && offset.z == 0) return;
    TVec3f a, v;
    math::VectorTransformTo3(joint.IKAxis, a, joint.CurrentMatrix);
    math::VectorTransformTo3(offset, v, joint.CurrentMatrix);
    const TVec3f n = math::VectorCross(v, a);
    const float angle = math::VectorLength(d) * math::VectorSin(a, d) * math::VectorSin(v, d) *
                        signOf(math::VectorCos(n, d)) * joint.IKWeight;
    // On the target (or with a zero axis) the sines are 0 / 0: nothing to turn.
    if (!std::isfinite(angle)) return;
    TMat4f turned = math::MatrixMultiply(math::AxisRotationToMatrix(joint.IKAxis, angle),
                                         math::MatrixFromQuaternion(joint.BlendRot));
    turned = limitHinge(turned, joint);
    math::MatrixOrtho(turned);
    joint.BlendRot = math::QuaternionFromMatrix(turned);
}

}  // namespace

void IKChain(TObj* obj, std::int32_t j) {
    Chain& c = chain();
    c.owner = core::refOf(obj);
    c.joints.clear();
    if (obj == nullptr) return;
    Skeleton& s = obj->skeleton();
    const TJoint* joint = s.joint(j);
    if (joint == nullptr || joint->IKEnd < 0) return;
    const std::int32_t end = joint->IKEnd;
    for (std::int32_t index = j; c.joints.size() < kIKChainCapacity;) {
        c.joints.push_back(index);
        const TJoint& current = s.Joints[static_cast<std::size_t>(index)];
        if (index == end || s.parentOf(current) == nullptr) return;
        index = current.ParentJoint;
    }
}

void IKSetup(TObj* obj, std::int32_t j, std::int32_t anim, std::int32_t time) {
    if (obj == nullptr) return;
    Skeleton& s = obj->skeleton();
    if (TAnimation* animation = s.animation(anim)) {
        for (const TCycle& cycle : animation->Cycles) {
            TJoint* joint = s.jointOf(cycle);
            if (joint == nullptr) continue;
            if (cycle.RotFrames.empty()) {
                joint->BlendRot = {0, 0, 0, 1};
                continue;
            }
            std::size_t f = 0;
            while (f + 1 < cycle.RotFrames.size() && cycle.RotFrames[f].Time < time)
                ++f;
            if (time < cycle.RotFrames[f].Time && f > 0) --f;
            const std::int32_t key = cycle.RotFrames[f].Key;
            if (key >= 0 && static_cast<std::size_t>(key) < joint->RotKeys.size())
                joint->BlendRot = joint->RotKeys[static_cast<std::size_t>(key)];
        }
    }
    IKChain(obj, j);
}

void IKCompute(TObj* obj, const math::TVec3f& target) {
    if (obj == nullptr) return;
    const std::vector<TJoint*> joints = chainJoints(*obj);
    if (joints.size() < 2) return;
    for (std::size_t k = 1; k < joints.size(); ++k)
        turnJoint(obj->skeleton(), joints, k, target);
}

void animateIK(TObj& obj, std::int32_t j) {
    IKChain(&obj, j);
    const std::vector<TJoint*> joints = chainJoints(obj);
    composeChain(obj.skeleton(), joints);
    for (const TJoint* joint : joints) {
        TObj* connected = joint->ConnectedObj;
        if (connected == nullptr) continue;
        const TMat4f& m = joint->CurrentMatrix;
        connected->Position = {m[12], m[13], m[14]};
        connected->RMatrix = m;
        math::MatrixSetTranslation(connected->RMatrix, 0, 0, 0);
    }
}

std::span<const std::int32_t> ikChain() {
    return chain().joints;
}

}  // namespace kx::scene
