// Inverse kinematics: a small solver that bends a chain of hinge joints so that the chain's first
// joint (the effector) moves toward a target point in the skeleton's coordinates.
//
// IKChain fills one process-wide chain: the effector joint, its parent, that joint's parent and
// so on up to the effector's IKEnd joint. It stops at the root when IKEnd is not an ancestor, and
// at 256 entries (a parent loop before SetupAnimations could run forever). IKSetup takes the
// chain's working rotations (BlendRot) from an animation's rotation frames at a time. Each
// IKCompute call sweeps once from the effector's parent toward the chain end and turns every
// joint about its hinge axis, by an angle that grows with the distance to the target and with
// the joint's IKWeight, limited to the joint's hinge range; repeated calls converge. AnimateIK
// composes the chain's matrices from the working rotations and moves the connected objects.
//
// The chain remembers its object: IKCompute on another object does nothing, and chain entries
// that no longer name a joint (the skeleton was rebuilt meanwhile) stop it.
#pragma once

#include <cstdint>
#include <span>

#include "math/types.h"

namespace kx::scene {

class TObj;

inline constexpr std::size_t kIKChainCapacity = 256;

void IKChain(TObj* obj, std::int32_t joint);
void IKSetup(TObj* obj, std::int32_t joint, std::int32_t anim, std::int32_t time);
void IKCompute(TObj* obj, const math::TVec3f& target);
// AnimateIK of TObj.
void animateIK(TObj& obj, std::int32_t joint);

// The joints of the present chain (effector first).
std::span<const std::int32_t> ikChain();

}  // namespace kx::scene
