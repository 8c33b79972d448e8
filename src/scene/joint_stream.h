// The joint-animation stream: a skeleton and its animations as stored in object files, behind
// triangle-mesh records and in script streams. Packed, little-endian:
//
//   JointCount int32; per joint: Name (length byte + 63 bytes), ParentJoint int32, OriginPos and
//   OriginAngles (three float32 each), TransKeyCount int32, RotKeyCount int32, the translation
//   keys (x, y, z), the rotation keys (x, y, z, w), UserValue int32, IKEnd int32, IKAxis (three
//   float32), IKWeight float32.
//   AnimationCount int32; per animation: Name (64 bytes), CycleCount int32, then per cycle: Joint
//   int32, TransFrameCount int32, RotFrameCount int32, the frames (Key int32, Time int32 each),
//   Loop byte.
//
// Connections, matrices, IKMin, IKRange, cycle times, callbacks, the animations' UserValue and
// BlendLength are not stored; reading leaves them zero.
#pragma once

#include "core/byte_stream.h"
#include "scene/joints.h"

namespace kx::scene {

void WriteJointAnimStream(const Skeleton& skeleton, core::ByteWriter& out);

// Every count must fit in what is left of the stream, every parent joint and IK end must be a
// joint of the stream (or negative), every cycle must animate one of its joints, and every frame
// must name a key of that joint; anything else throws core::StreamError.
Skeleton ReadJointAnimStream(core::ByteReader& in);

}  // namespace kx::scene
