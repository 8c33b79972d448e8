/*
 * Builds and edits a skeleton through index-based calls that check their arguments before changing
 * anything and return false when one is out of range. Data is sized first and filled later:
 * joints, then their key pools, then animations, cycles and frames, since a cycle must name an
 * existing joint and a frame an existing key. Joints own the keys and the cycles of all animations
 * refer to them by index. CompactAnimations therefore has to renumber frames across every
 * animation when it merges equal keys.
 */
#include "scene/joints.h"

#include <algorithm>
#include <utility>

#include "math/compare.h"
#include "math/construct.h"
#include "math/quaternion.h"
#include "math/rotation.h"

namespace kx::scene {

namespace {

// Null for a negative index or one at or past the end. The pointer lasts only until the vector is
// replaced or reallocated.
template <typename T>
T* at(std::vector<T>& items, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? &items[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

bool countFits(std::int32_t count, std::int32_t limit) {
    return count >= 0 && count <= limit;
}

// Cuts by bytes, to the capacity that the joint stream also uses for its name field.
std::string cutName(std::string_view name) {
    return std::string(name.substr(0, kJointNameCapacity));
}

template <typename Item>
std::int32_t indexByName(const std::vector<Item>& items, std::string_view name) {
    // The first of several equal names wins. Stored names may have been cut, so searching with a
    // longer original finds nothing.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Name == name) return static_cast<std::int32_t>(i);
    return -1;
}

// Overwrites an existing slot and never grows the pool; the Create functions set its size.
template <typename Key>
bool setKey(std::vector<Key>& keys, std::int32_t index, const Key& value) {
    Key* key = at(keys, index);
    if (key == nullptr) return false;
    *key = value;
    return true;
}

// A frame may only name a key that its cycle's joint has.
bool setFrame(Skeleton& s, std::int32_t anim, std::int32_t cycleIndex, std::int32_t frameIndex, std::int32_t key,
              std::int32_t time, bool translation) {
    TCycle* cycle = s.cycle(anim, cycleIndex);
    if (cycle == nullptr) return false;
    // The joint supplies the key count, so a cycle without a valid joint takes no frames. The time
    // is stored unchecked.
    const TJoint* joint = s.jointOf(*cycle);
    TFrame* frame = at(translation ? cycle->TransFrames : cycle->RotFrames, frameIndex);
    if (joint == nullptr || frame == nullptr) return false;
    const std::size_t keys = translation ? joint->TransKeys.size() : joint->RotKeys.size();
    if (key < 0 || static_cast<std::size_t>(key) >= keys) return false;
    *frame = {key, time};
    return true;
}

// Slot picks the member to set, so one loop serves both callbacks. The result tells whether the
// animation exists, not whether one of its cycles moves the joint.
template <CycleCallback TCycle::*Slot>
bool setCallback(Skeleton& s, std::int32_t anim, std::int32_t joint, CycleCallback callback) {
    TAnimation* animation = s.animation(anim);
    if (animation == nullptr) return false;
    for (TCycle& cycle : animation->Cycles)
        if (cycle.Joint == joint) cycle.*Slot = callback;
    return true;
}

// Removes duplicate keys from one pool; removing key k renumbers the frames that use the pool.
template <typename Key, typename Equal>
void compactKeys(std::vector<Key>& keys, std::vector<std::vector<TFrame>*> frameLists, Equal equal) {
    // Keys A, B, A, C with frames 0, 2, 3: key 2 equals key 0 and is erased, leaving A, B, C, and
    // the frames become 0, 0, 2. The first of a group survives, so frames of the others now use
    // its value. The frame lists must include all users of the pool, or the omitted ones would
    // point at wrong keys.
    for (std::size_t kept = 0; kept < keys.size(); ++kept) {
        for (std::size_t k = kept + 1; k < keys.size();) {
            if (!equal(keys[kept], keys[k])) {
                ++k;
                continue;
            }
            // k stays put after the erase, because the next key has moved into its place.
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(k));
            const auto removed = static_cast<std::int32_t>(k);
            for (std::vector<TFrame>* frames : frameLists)
                for (TFrame& frame : *frames) {
                    // The kept key lies before the removed one, so its own index never shifts;
                    // only higher indices move down by one.
                    if (frame.Key == removed)
                        frame.Key = static_cast<std::int32_t>(kept);
                    else if (frame.Key > removed)
                        --frame.Key;
                }
        }
    }
}

}  // namespace

// ---- lookups -----------------------------------------------------------------------------------

TJoint* Skeleton::joint(std::int32_t index) {
    return at(Joints, index);
}

const TJoint* Skeleton::joint(std::int32_t index) const {
    // Reuses the non-const lookup, which changes nothing, and the result is const again.
    return const_cast<Skeleton*>(this)->joint(index);
}

TAnimation* Skeleton::animation(std::int32_t index) {
    return at(Animations, index);
}

TCycle* Skeleton::cycle(std::int32_t anim, std::int32_t index) {
    // The this-> is required: the new local variable already hides the method of the same name in
    // its own initializer.
    TAnimation* animation = this->animation(anim);
    return animation != nullptr ? at(animation->Cycles, index) : nullptr;
}

// A joint that names itself as parent counts as a root, which ends upward walks such as IKChain's.
// The test compares addresses, so j must be an element of this skeleton, not a copy; longer parent
// loops are not detected.
TJoint* Skeleton::parentOf(const TJoint& j) {
    TJoint* parent = joint(j.ParentJoint);
    return parent != &j ? parent : nullptr;
}

std::int32_t GetJointIndex(const Skeleton& s, std::string_view name) {
    return indexByName(s.Joints, name);
}

std::int32_t GetAnimationIndex(const Skeleton& s, std::string_view name) {
    return indexByName(s.Animations, name);
}

// ---- joints ------------------------------------------------------------------------------------

bool CreateJoints(Skeleton& s, std::int32_t count) {
    if (!countFits(count, kMaxJoints)) return false;
    // Replaces every joint with its keys, so earlier joint pointers dangle. Animations are left
    // alone and their cycles keep their old joint indices.
    s.Joints = std::vector<TJoint>(static_cast<std::size_t>(count));
    return true;
}

// Resets the joint's keys, connection and IK settings but leaves its origin as it was. The parent
// may have a higher index than the joint, as only the range is checked.
bool CreateJointData(Skeleton& s, std::int32_t index, std::int32_t transKeys, std::int32_t rotKeys,
                     std::string_view name, std::int32_t parent, std::int32_t userValue) {
    TJoint* joint = s.joint(index);
    if (joint == nullptr || !countFits(transKeys, kMaxKeys) || !countFits(rotKeys, kMaxKeys)) return false;
    if (parent < -1 || parent >= s.jointCount()) return false;
    joint->Name = cutName(name);
    joint->ParentJoint = parent;
    joint->ConnectedObj = nullptr;
    joint->TransKeys.assign(static_cast<std::size_t>(transKeys), TVec3f{});
    joint->RotKeys.assign(static_cast<std::size_t>(rotKeys), TQuat4f{});
    joint->UserValue = userValue;
    // With no end joint IKChain builds no chain, and a range of 0 means an unlimited hinge to the
    // solver.
    joint->IKEnd = -1;
    joint->IKAxis = {1, 0, 0};
    joint->IKMin = 0;
    joint->IKRange = 0;
    joint->IKWeight = 1;
    return true;
}

bool SetJointOrigin(Skeleton& s, std::int32_t index, const TVec3f& position, const TVec3f& angles) {
    TJoint* joint = s.joint(index);
    if (joint == nullptr) return false;
    joint->OriginPos = position;
    joint->OriginAngles = angles;
    return true;
}

// The hinge runs from min to min + range in degrees: min -30 and range 90 allow -30 to 60. A
// negative endJoint means none, and whether it is an ancestor is not checked here.
bool SetJointIK(Skeleton& s, std::int32_t index, std::int32_t endJoint, const TVec3f& axis, float min, float range,
                float weight) {
    TJoint* joint = s.joint(index);
    if (joint == nullptr || endJoint >= s.jointCount()) return false;
    joint->IKEnd = endJoint;
    joint->IKAxis = axis;
    joint->IKMin = min;
    joint->IKRange = range;
    joint->IKWeight = weight;
    return true;
}

bool SetJointTranslationKey(Skeleton& s, std::int32_t joint, std::int32_t key, const TVec3f& v) {
    TJoint* j = s.joint(joint);
    return j != nullptr && setKey(j->TransKeys, key, v);
}

bool SetJointRotationKey(Skeleton& s, std::int32_t joint, std::int32_t key, const TVec3f& angles) {
    TJoint* j = s.joint(joint);
    if (j == nullptr) return false;
    // Angles are turned into a quaternion by way of a matrix, the form in which the pool keeps
    // rotations.
    TMat4f rotation = math::MatrixIdentity();
    math::MatrixSetRotation(rotation, angles.x, angles.y, angles.z);
    return setKey(j->RotKeys, key, math::QuaternionFromMatrix(rotation));
}

// ---- animations --------------------------------------------------------------------------------

bool CreateAnimations(Skeleton& s, std::int32_t count) {
    if (!countFits(count, kMaxAnimations)) return false;
    s.Animations = std::vector<TAnimation>(static_cast<std::size_t>(count));
    return true;
}

bool CreateAnimationData(Skeleton& s, std::int32_t index, std::int32_t cycles, std::string_view name,
                         std::int32_t userValue) {
    TAnimation* animation = s.animation(index);
    if (animation == nullptr || !countFits(cycles, kMaxCycles)) return false;
    animation->Name = cutName(name);
    // Drops the former cycles together with their frames and callbacks.
    animation->Cycles = std::vector<TCycle>(static_cast<std::size_t>(cycles));
    animation->UserValue = userValue;
    return true;
}

bool CreateCycleData(Skeleton& s, std::int32_t anim, std::int32_t cycleIndex, std::int32_t joint,
                     std::int32_t transFrames, std::int32_t rotFrames, bool loop) {
    TCycle* cycle = s.cycle(anim, cycleIndex);
    if (cycle == nullptr || s.joint(joint) == nullptr) return false;
    if (!countFits(transFrames, kMaxFrames) || !countFits(rotFrames, kMaxFrames)) return false;
    cycle->Joint = joint;
    // Old frames are discarded because they named keys of the previous joint's pools. Callbacks
    // already set on the cycle stay.
    cycle->TransFrames.assign(static_cast<std::size_t>(transFrames), TFrame{});
    cycle->RotFrames.assign(static_cast<std::size_t>(rotFrames), TFrame{});
    cycle->Loop = loop;
    return true;
}

bool SetCycleTranslationFrame(Skeleton& s, std::int32_t anim, std::int32_t cycle, std::int32_t frame,
                              std::int32_t key, std::int32_t time) {
    return setFrame(s, anim, cycle, frame, key, time, true);
}

bool SetCycleRotationFrame(Skeleton& s, std::int32_t anim, std::int32_t cycle, std::int32_t frame, std::int32_t key,
                           std::int32_t time) {
    return setFrame(s, anim, cycle, frame, key, time, false);
}

// Reaches the cycles that name the joint at the time of the call, so CreateCycleData has to come
// first.
bool SetRunCycleCallback(Skeleton& s, std::int32_t anim, std::int32_t joint, CycleCallback callback) {
    return setCallback<&TCycle::RunCycleCallback>(s, anim, joint, std::move(callback));
}

bool SetEndCycleCallback(Skeleton& s, std::int32_t anim, std::int32_t joint, CycleCallback callback) {
    return setCallback<&TCycle::EndCycleCallback>(s, anim, joint, std::move(callback));
}

// ---- compaction --------------------------------------------------------------------------------

void CompactAnimations(Skeleton& s) {
    for (std::int32_t j = 0; j < s.jointCount(); ++j) {
        // One joint's pools serve all animations, so the lists are gathered from each of them. The
        // pointers stay valid because compactKeys edits frames in place and adds or removes none.
        std::vector<std::vector<TFrame>*> transFrames, rotFrames;
        for (TAnimation& animation : s.Animations)
            for (TCycle& cycle : animation.Cycles)
                if (cycle.Joint == j) {
                    transFrames.push_back(&cycle.TransFrames);
                    rotFrames.push_back(&cycle.RotFrames);
                }
        TJoint& joint = s.Joints[static_cast<std::size_t>(j)];
        // The two pools are compacted independently. Keys that no frame uses remain unless they
        // duplicate an earlier one, and key indices held by a caller may be out of date
        // afterwards.
        compactKeys(joint.TransKeys, transFrames, math::veq);
        compactKeys(joint.RotKeys, rotFrames, math::qeq);
    }
}

}  // namespace kx::scene
