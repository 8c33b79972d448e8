/*
 * Prepares skeletons for animation and moves them forward in time. SetupAnimations has to run
 * first: it puts parents before their children and sorts cycles by joint, so that one forward pass
 * of animateSkeleton finds a parent's matrix computed before its children need it. For each cycle
 * that pass advances the time, runs a callback, wraps or stops the time and then poses the joint.
 * ReplaceAnimation starts a cross-fade by setting the new cycles to negative times and saving the
 * present pose, which sampling mixes with the first key until the time reaches 0.
 */
#include "scene/animation.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "core/object.h"
#include "math/construct.h"
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/rotation.h"
#include "math/vector.h"
#include "scene/obj.h"
#include "scene/running_animations.h"

namespace kx::scene {

namespace {

// Saturates instead of overflowing, so callers do their sums in 64 bits and pass the result here.
std::int32_t clampTime(std::int64_t t) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// ---- SetupAnimations ---------------------------------------------------------------------------

void swapIndex(std::int32_t& index, std::int32_t a, std::int32_t b) {
    // The second test must be an else, or an index just changed from a to b would be changed
    // straight back. Other values, such as -1 for no parent, pass through.
    if (index == a)
        index = b;
    else if (index == b)
        index = a;
}

// Exchanges two joint records and every reference to their indexes: cycles, parents and IK ends.
// `original` names the joint each index held before the ordering began.
void exchangeJoints(Skeleton& s, std::int32_t a, std::int32_t b, std::vector<std::int32_t>& original) {
    std::swap(s.Joints[static_cast<std::size_t>(a)], s.Joints[static_cast<std::size_t>(b)]);
    std::swap(original[static_cast<std::size_t>(a)], original[static_cast<std::size_t>(b)]);
    for (TAnimation& animation : s.Animations)
        for (TCycle& cycle : animation.Cycles)
            swapIndex(cycle.Joint, a, b);
    for (TJoint& joint : s.Joints) {
        swapIndex(joint.ParentJoint, a, b);
        swapIndex(joint.IKEnd, a, b);
    }
}

// Parents before children, by exchanging a joint with a parent stored behind it until no pass
// exchanges. Parent loops would exchange forever: from pass n on, every joint whose parent is
// not in front of it loses its parent. Returns the new index of each joint.
std::vector<std::int32_t> orderJoints(Skeleton& s) {
    const std::int32_t n = s.jointCount();
    std::vector<std::int32_t> original(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j)
        original[static_cast<std::size_t>(j)] = j;
    for (std::int32_t pass = 0;; ++pass) {
        bool exchanged = false;
        for (std::int32_t j = 0; j < n; ++j) {
            // For three joints with parents {1, 2, -1}, the first pass exchanges 0 with 1, the
            // second 0 with 2 and then 1 with 2, and the third finds nothing to do. The chain is
            // then stored root first, and the result is {2, 1, 0}.
            const std::int32_t p = s.Joints[static_cast<std::size_t>(j)].ParentJoint;
            // A joint that names itself or an index past the end becomes a root; negative parents
            // already count as none.
            if (p == j || p >= n) {
                s.Joints[static_cast<std::size_t>(j)].ParentJoint = -1;
            } else if (j < p) {
                exchangeJoints(s, j, p, original);
                exchanged = true;
            }
        }
        if (pass >= n)
            for (std::int32_t j = 0; j < n; ++j) {
                std::int32_t& parent = s.Joints[static_cast<std::size_t>(j)].ParentJoint;
                // After this cut no parent index reaches its child's, so the next pass exchanges
                // nothing and the loop ends.
                if (parent >= j) parent = -1;
            }
        if (!exchanged) break;
    }
    // original maps new index to old, and callers need the inverse: original {2, 0, 1} gives moved
    // {1, 2, 0}.
    std::vector<std::int32_t> moved(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j)
        moved[static_cast<std::size_t>(original[static_cast<std::size_t>(j)])] = j;
    return moved;
}

// Looks at the last frame alone, so frames must be stored in ascending time.
std::int32_t lastTime(const std::vector<TFrame>& frames) {
    return frames.empty() ? 0 : frames.back().Time;
}

// ---- stepping ----------------------------------------------------------------------------------

// The first frame at or after `time`, or the last frame.
std::size_t frameAt(const std::vector<TFrame>& frames, std::int32_t time) {
    // The list must not be empty, or the size minus one would wrap around; pose checks this before
    // sampling. With frames at 0, 10 and 20, time 12 gives index 2, time -5 gives 0 and time 25
    // gives 2.
    for (std::size_t j = 0; j + 1 < frames.size(); ++j)
        if (frames[j].Time >= time) return j;
    return frames.size() - 1;
}

// Frames refer to keys by index, and a negative or too large index gives null instead of reading
// outside the list.
template <typename Key>
const Key* keyOf(const std::vector<Key>& keys, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < keys.size() ? &keys[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

// The pose a list of frames gives at `time`: the key of the frame found, interpolated from the
// previous frame's key while `time` lies between the two, or from the cross-fade start before
// the first frame during a cross-fade. None when the frame names no key of the joint.
template <typename Key, typename Mix>
std::optional<Key> sample(const std::vector<TFrame>& frames, const std::vector<Key>& keys, std::int32_t time,
                          std::int32_t blendLength, const Key& blendStart, std::int32_t& currentKey, Mix mix) {
    const std::size_t j = frameAt(frames, time);
    const TFrame& frame = frames[j];
    const Key* key = keyOf(keys, frame.Key);
    if (key == nullptr) return std::nullopt;
    currentKey = frame.Key;
    if (j > 0 && frame.Time > time) {
        const TFrame& previous = frames[j - 1];
        const Key* from = keyOf(keys, previous.Key);
        if (from == nullptr || previous.Time >= frame.Time) return *key;
        // The differences are taken in double because times far apart would overflow 32 bits.
        // Between frames at 10 and 20, time 15 gives 0.5.
        const double s = (static_cast<double>(time) - previous.Time) / (static_cast<double>(frame.Time) - previous.Time);
        return mix(*from, *key, static_cast<float>(s));
    }
    // Cross-fade times run from -blendLength up to 0: with a length of 40, time -40 gives 0 (the
    // saved pose), -30 gives 0.25 and -10 gives 0.75. From 0 until the first frame its key is
    // held.
    if (j == 0 && time < 0 && blendLength > 0) {
        const double s = (static_cast<double>(time) + blendLength) / blendLength;
        return mix(blendStart, *key, static_cast<float>(s));
    }
    return *key;
}

TVec3f lerp(const TVec3f& a, const TVec3f& b, float s) {
    return math::VectorAdd(a, math::VectorScale(math::VectorSub(b, a), s));
}

// Advances the cycle's time; returns the callback this step calls (end or run).
const CycleCallback& advance(TCycle& cycle, std::int32_t delta) {
    // The time is not wrapped yet, so an end callback sees it beyond Length. Landing exactly on
    // Length still counts as running. The result refers into the cycle and is valid only as long
    // as the cycle is.
    cycle.Time = clampTime(std::int64_t{cycle.Time} + delta);
    return cycle.Time > cycle.Length ? cycle.EndCycleCallback : cycle.RunCycleCallback;
}

void firstKeys(TCycle& cycle, TJoint& joint) {
    if (!cycle.TransFrames.empty()) joint.CurTransKey = cycle.TransFrames.front().Key;
    if (!cycle.RotFrames.empty()) joint.CurRotKey = cycle.RotFrames.front().Key;
}

void lastKeys(TCycle& cycle, TJoint& joint) {
    if (!cycle.TransFrames.empty()) joint.CurTransKey = cycle.TransFrames.back().Key;
    if (!cycle.RotFrames.empty()) joint.CurRotKey = cycle.RotFrames.back().Key;
}

// Past the end: wrap around (a loop without length stays at 0) or stop at the end.
void wrap(TCycle& cycle, TJoint* joint) {
    // Negative cross-fade times also return here and are left to count up.
    if (cycle.Time <= cycle.Length) return;
    if (cycle.Loop) {
        // The result lies in 1 to Length, never 0, because a time equal to Length is still inside
        // the loop: with Length 10, time 11 becomes 1, 20 becomes 10 and 25 becomes 5.
        cycle.Time = cycle.Length <= 0 ? 0 : (cycle.Time - 1) % cycle.Length + 1;
        if (joint != nullptr) firstKeys(cycle, *joint);
    } else {
        // The next step with a positive delta passes the end again, so a finished cycle chooses
        // its end callback on every such step.
        cycle.Time = cycle.Length;
        if (joint != nullptr) lastKeys(cycle, *joint);
    }
}

void pose(Skeleton& s, TCycle& cycle, std::int32_t blendLength) {
    TJoint* joint = s.jointOf(cycle);
    if (joint == nullptr) return;
    std::optional<TVec3f> position;
    std::optional<TQuat4f> rotation;
    if (!cycle.TransFrames.empty())
        position = sample(cycle.TransFrames, joint->TransKeys, cycle.Time, blendLength, joint->BlendPos,
                          joint->CurTransKey, lerp);
    if (!cycle.RotFrames.empty())
        rotation = sample(cycle.RotFrames, joint->RotKeys, cycle.Time, blendLength, joint->BlendRot,
                          joint->CurRotKey, math::QuaternionSlerp);
    // A track without a key contributes the identity, so a joint with neither rotation nor
    // position falls back to its LocalMatrix.
    TMat4f m = math::MatrixIdentity();
    if (rotation) math::MatrixSetRotationQuaternion(m, *rotation);
    if (position) math::MatrixSetTranslation(m, position->x, position->y, position->z);
    TMat4f current = math::MatrixPostMultiply(joint->LocalMatrix, m);
    // The parent's CurrentMatrix must already belong to this step; the joint and cycle order made
    // by SetupAnimations provides that.
    if (const TJoint* parent = s.parentOf(*joint)) current = math::MatrixPostMultiply(parent->CurrentMatrix, current);
    joint->CurrentMatrix = current;
    if (TObj* connected = joint->ConnectedObj) {
        // A connected object takes over only what the cycle animates. Its position is kept apart
        // from its rotation, so the translation is removed from RMatrix.
        if (position) connected->Position = {current[12], current[13], current[14]};
        if (rotation) {
            connected->RMatrix = current;
            math::MatrixSetTranslation(connected->RMatrix, 0, 0, 0);
        }
    }
}

bool animates(const TAnimation& animation, std::int32_t joint) {
    return std::ranges::any_of(animation.Cycles, [joint](const TCycle& cycle) { return cycle.Joint == joint; });
}

}  // namespace

// Returns the new index for each old one, so that callers holding joint indexes can translate
// them.
std::vector<std::int32_t> SetupAnimations(Skeleton& s) {
    std::vector<std::int32_t> moved = orderJoints(s);
    // The sort is stable, so cycles of one joint keep their order; the last of them decides the
    // joint's final matrix in a step.
    for (TAnimation& animation : s.Animations)
        std::ranges::stable_sort(animation.Cycles, {}, &TCycle::Joint);
    for (TJoint& joint : s.Joints) {
        TMat4f local = math::MatrixIdentity();
        math::MatrixSetRotation(local, joint.OriginAngles.x, joint.OriginAngles.y, joint.OriginAngles.z);
        math::MatrixSetTranslation(local, joint.OriginPos.x, joint.OriginPos.y, joint.OriginPos.z);
        joint.LocalMatrix = local;
        const TJoint* parent = s.parentOf(joint);
        // Uses the parent's BindMatrix from an earlier turn of this loop, which is why orderJoints
        // has to come first.
        joint.BindMatrix = parent != nullptr ? math::MatrixPostMultiply(parent->BindMatrix, local) : local;
        joint.CurrentMatrix = joint.BindMatrix;
    }
    // A cycle lasts as long as its longer track: translation ending at 30 and rotation at 45 give
    // 45, and two empty tracks give 0.
    for (TAnimation& animation : s.Animations)
        for (TCycle& cycle : animation.Cycles)
            cycle.Length = std::max(lastTime(cycle.TransFrames), lastTime(cycle.RotFrames));
    return moved;
}

bool animateSkeleton(TObj& obj, std::int32_t anim, std::int32_t delta) {
    Skeleton& s = obj.skeleton();
    // The reference is taken before callbacks run, since one of them may destroy the object.
    const core::ObjectRef self = obj.ref();
    for (std::int32_t c = 0;; ++c) {
        TCycle* cycle = s.cycle(anim, c);
        if (cycle == nullptr) return true;
        if (const CycleCallback& callback = advance(*cycle, delta)) {
            const CycleCallback call = callback;  // the callback may replace the cycle's own copy
            call(&obj, anim, c);
            // False tells the caller that obj is gone; the skeleton belongs to it and must not be
            // touched after this point.
            if (core::liveObject(self) != &obj) return false;
            // The callback may have changed the cycle list, so the old pointer could dangle and
            // the cycle is looked up again.
            cycle = s.cycle(anim, c);
            if (cycle == nullptr) return true;
        }
        wrap(*cycle, s.jointOf(*cycle));
        pose(s, *cycle, s.animation(anim)->BlendLength);
    }
}

// Only the times change; matrices and current keys stay until the next step. An unknown animation
// is ignored.
void ResetAnimation(Skeleton& s, std::int32_t anim) {
    if (TAnimation* animation = s.animation(anim))
        for (TCycle& cycle : animation->Cycles)
            cycle.Time = 0;
}

bool ReplaceAnimation(TObj& obj, std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength) {
    Skeleton& s = obj.skeleton();
    TAnimation* next = s.animation(newAnim);
    // Both checks come before the first write here, so a refused replacement leaves blend length,
    // times and saved poses alone.
    if (next == nullptr || !runningAnimations().rename(&obj, oldAnim, newAnim)) return false;
    next->BlendLength = blendLength;
    const TAnimation* previous = s.animation(oldAnim);
    for (TCycle& cycle : next->Cycles) {
        // A blend length of 40 starts the cycle at -40. Negating in 64 bits keeps the smallest
        // 32-bit value from overflowing.
        cycle.Time = clampTime(-std::int64_t{blendLength});
        TJoint* joint = s.jointOf(cycle);
        // A joint the old animation did not move gets no new start pose and keeps its earlier
        // BlendPos and BlendRot.
        if (joint == nullptr || previous == nullptr || !animates(*previous, cycle.Joint)) continue;
        // The present pose relative to the parent joint's.
        TMat4f present = joint->CurrentMatrix;
        if (const TJoint* parent = s.parentOf(*joint)) {
            TMat4f inverse = parent->CurrentMatrix;
            math::MatrixInvert(inverse);
            present = math::MatrixMultiply(inverse, joint->CurrentMatrix);
        }
        joint->BlendPos = {present[12], present[13], present[14]};
        joint->BlendRot = math::QuaternionFromMatrix(present);
    }
    return true;
}

}  // namespace kx::scene
