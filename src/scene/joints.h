// The skeleton a scene object can carry: joints with a rest pose and pools of translation and
// rotation keys, and named animations made of cycles (one per animated joint) whose frames name a
// key of their joint and the time at which it is reached.
//
// Everything here is plain data plus the building operations scripts call. Each operation checks
// its indexes and counts against what exists at the moment of the call and refuses (does nothing,
// returns false) what does not fit: a frame can only name a key its joint has, a cycle only a
// joint of the skeleton. The skeleton can still change under earlier settings (CreateJoints with
// fewer joints, keys replaced), so the code that plays animations checks every index again at use.
//
// Default values are zeros throughout, because a joint array made by CreateJoints or read from a
// stream is zero-filled; CreateJointData fills the documented defaults of one joint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "math/types.h"

namespace kx::scene {

class TObj;

using math::TMat4f;
using math::TQuat4f;
using math::TVec3f;

// Fixed limits of what scripts may create (streams are also bounded by their own length).
inline constexpr std::int32_t kMaxJoints = 65536;
inline constexpr std::int32_t kMaxKeys = 1 << 20;
inline constexpr std::int32_t kMaxAnimations = 65536;
inline constexpr std::int32_t kMaxCycles = 65536;
inline constexpr std::int32_t kMaxFrames = 1 << 20;
inline constexpr std::size_t kJointNameCapacity = 63;

// Called with the object, the animation index and the cycle index.
using CycleCallback = std::function<void(TObj* obj, std::int32_t anim, std::int32_t cycle)>;

struct TFrame {
    std::int32_t Key = 0;  // index into the joint's key pool of the frame's kind
    std::int32_t Time = 0;
};

struct TJoint {
    std::string Name;
    std::int32_t ParentJoint = 0;  // -1: none
    TObj* ConnectedObj = nullptr;  // moved by the joint; not owned
    TVec3f OriginPos{};            // rest position relative to the parent joint
    TVec3f OriginAngles{};         // rest rotation, Euler angles in degrees
    TMat4f BindMatrix{};           // rest pose relative to the skeleton origin
    TMat4f LocalMatrix{};          // rest pose relative to the parent joint
    TMat4f CurrentMatrix{};        // animated pose relative to the skeleton origin
    std::vector<TVec3f> TransKeys;
    std::vector<TQuat4f> RotKeys;
    std::int32_t CurTransKey = 0;
    std::int32_t CurRotKey = 0;
    TVec3f BlendPos{};   // start of a cross-fade
    TQuat4f BlendRot{};  // start of a cross-fade; the working rotation of the IK solver
    std::int32_t UserValue = 0;
    std::int32_t IKEnd = 0;  // last joint (towards the root) of the IK chain; negative: none
    TVec3f IKAxis{};         // hinge axis in the joint's frame
    float IKMin = 0;         // degrees
    float IKRange = 0;       // degrees above IKMin; |range| <= 0.0001 means unlimited
    float IKWeight = 0;
};

struct TCycle {
    std::int32_t Time = 0;  // negative during a cross-fade
    std::int32_t Length = 0;
    std::int32_t Joint = 0;
    std::vector<TFrame> TransFrames;
    std::vector<TFrame> RotFrames;
    bool Loop = false;
    CycleCallback RunCycleCallback;  // on each step that stays within the cycle
    CycleCallback EndCycleCallback;  // on the step that passes the end
};

struct TAnimation {
    std::string Name;
    std::vector<TCycle> Cycles;
    std::int32_t UserValue = 0;
    std::int32_t BlendLength = 0;  // of the cross-fade set by ReplaceAnimation
};

struct Skeleton {
    std::vector<TJoint> Joints;
    std::vector<TAnimation> Animations;

    std::int32_t jointCount() const { return static_cast<std::int32_t>(Joints.size()); }
    std::int32_t animationCount() const { return static_cast<std::int32_t>(Animations.size()); }
    // Null for an index outside the arrays.
    TJoint* joint(std::int32_t index);
    const TJoint* joint(std::int32_t index) const;
    TAnimation* animation(std::int32_t index);
    TCycle* cycle(std::int32_t anim, std::int32_t index);
    // The joint a cycle animates, when it exists.
    TJoint* jointOf(const TCycle& cycle) { return joint(cycle.Joint); }
    // The parent of a joint, when it names one that exists and is not the joint itself.
    TJoint* parentOf(const TJoint& joint);
};

// ---- building (the script members of TObj) ----------------------------------------------------
// Each returns false, changing nothing, when an index or count is refused.

bool CreateJoints(Skeleton& s, std::int32_t count);
bool CreateJointData(Skeleton& s, std::int32_t index, std::int32_t transKeys, std::int32_t rotKeys,
                     std::string_view name, std::int32_t parent, std::int32_t userValue);
bool SetJointOrigin(Skeleton& s, std::int32_t index, const TVec3f& position, const TVec3f& angles);
bool SetJointIK(Skeleton& s, std::int32_t index, std::int32_t endJoint, const TVec3f& axis, float min,
                float range, float weight);
bool SetJointTranslationKey(Skeleton& s, std::int32_t joint, std::int32_t key, const TVec3f& v);
// The key becomes the quaternion of the rotation MatrixSetRotation builds from the angles.
bool SetJointRotationKey(Skeleton& s, std::int32_t joint, std::int32_t key, const TVec3f& angles);
// The first joint or animation of exactly that name; -1 when none.
std::int32_t GetJointIndex(const Skeleton& s, std::string_view name);
std::int32_t GetAnimationIndex(const Skeleton& s, std::string_view name);

bool CreateAnimations(Skeleton& s, std::int32_t count);
bool CreateAnimationData(Skeleton& s, std::int32_t index, std::int32_t cycles, std::string_view name,
                         std::int32_t userValue);
bool CreateCycleData(Skeleton& s, std::int32_t anim, std::int32_t cycle, std::int32_t joint, std::int32_t transFrames,
                     std::int32_t rotFrames, bool loop);
bool SetCycleTranslationFrame(Skeleton& s, std::int32_t anim, std::int32_t cycle, std::int32_t frame,
                              std::int32_t key, std::int32_t time);
bool SetCycleRotationFrame(Skeleton& s, std::int32_t anim, std::int32_t cycle, std::int32_t frame, std::int32_t key,
                           std::int32_t time);
// Sets the callback of every cycle of the animation that animates the joint.
bool SetRunCycleCallback(Skeleton& s, std::int32_t anim, std::int32_t joint, CycleCallback callback);
bool SetEndCycleCallback(Skeleton& s, std::int32_t anim, std::int32_t joint, CycleCallback callback);

// Removes duplicate keys of every joint (the first of equal keys stays) and renumbers the frames
// of the cycles that animate it.
void CompactAnimations(Skeleton& s);

}  // namespace kx::scene
