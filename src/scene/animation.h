// Playing the keyframe animations of a skeleton (joints.h).
//
// SetupAnimations orders the joints parents first, sorts each animation's cycles by joint,
// computes the rest matrices and the cycle lengths. A step of an animation advances each cycle's
// time (wrapping or stopping at the end, running its callbacks), interpolates the translation
// linearly and the rotation spherically between the surrounding frames, composes the joint's
// matrix under its parent's, and moves the object connected to the joint.
//
// Times are integers in the units the caller chooses (kxAnimate's delta). A looping cycle whose
// length is zero or less has no time to run through: its time stays 0. Between two frames the
// pose is interpolated; at or beyond the last frame of a list it is that frame's key (never
// extrapolated), and frames of equal times take the later key.
//
// Cycle callbacks are script procedures and may do anything, even destroy the object: stepping
// looks its animation and cycle up again after each call and stops when the object is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/joints.h"

namespace kx::scene {

// Returns where each joint went: the new index of the joint that was at index i before (skinned
// meshes renumber their vertices' joints with it).
std::vector<std::int32_t> SetupAnimations(Skeleton& skeleton);

// One step of animation `anim` of the object's skeleton (nothing for an index that names no
// animation). False when a callback destroyed the object; the caller must not touch it then.
bool animateSkeleton(TObj& obj, std::int32_t anim, std::int32_t delta);

void ResetAnimation(Skeleton& skeleton, std::int32_t anim);

// Renames the object's running entries of `oldAnim` to `newAnim` and prepares a cross-fade of
// `blendLength` time units from the joints' present poses into the new animation's first frames.
// False, changing nothing, when `newAnim` names no animation or `oldAnim` is not running.
bool ReplaceAnimation(TObj& obj, std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength);

}  // namespace kx::scene
