/*
 * Writes a skeleton field by field and reads it back in the same order, so a change to one side
 * needs the same change on the other. Joints come first with their key pools, because the reader
 * checks each cycle's frames against the pools of the joint it animates. Counts are checked
 * against the record sizes below before storage is sized by them. The reader builds a local
 * skeleton and returns it whole, so a failure leaves no half-read result with the caller.
 */
#include "scene/joint_stream.h"

#include <string>

#include "mesh/vector_io.h"

namespace kx::scene {

namespace {

// The smallest joint, animation and cycle records: what every count must leave room for.
constexpr std::size_t kJointBytes = 64 + 4 + 12 + 12 + 4 + 4 + 4 + 4 + 12 + 4;
// 68 bytes: the name field and the cycle count, for an animation without cycles.
constexpr std::size_t kAnimationBytes = 64 + 4;
// 13 bytes: joint, two frame counts and the loop byte, for a cycle without frames.
constexpr std::size_t kCycleBytes = 4 + 4 + 4 + 1;
constexpr std::size_t kFrameBytes = 8;

void writeFrames(core::ByteWriter& out, const std::vector<TFrame>& frames) {
    for (const TFrame& frame : frames) {
        out.write(frame.Key);
        out.write(frame.Time);
    }
}

// The caller has already checked count against the stream, so the vector can be sized at once.
std::vector<TFrame> readFrames(core::ByteReader& in, std::uint32_t count, std::size_t keys, std::string_view what) {
    std::vector<TFrame> frames(count);
    for (TFrame& frame : frames) {
        frame.Key = in.read<std::int32_t>(what);
        frame.Time = in.read<std::int32_t>(what);
        // Keys count from 0: a joint with 3 keys accepts 0 to 2, and one with an empty pool
        // accepts no frame at all.
        if (frame.Key < 0 || static_cast<std::size_t>(frame.Key) >= keys)
            in.fail(what, "key " + std::to_string(frame.Key) + " is not one of the joint's " + std::to_string(keys));
    }
    return frames;
}

void writeJoint(core::ByteWriter& out, const TJoint& joint) {
    out.shortString(joint.Name, kJointNameCapacity);
    out.write(joint.ParentJoint);
    mesh::writeVector(out, joint.OriginPos);
    mesh::writeVector(out, joint.OriginAngles);
    // Both counts precede both pools; readJoint reads them in this order before it sizes either
    // pool.
    out.write(static_cast<std::int32_t>(joint.TransKeys.size()));
    out.write(static_cast<std::int32_t>(joint.RotKeys.size()));
    for (const TVec3f& key : joint.TransKeys)
        mesh::writeVector(out, key);
    for (const TQuat4f& key : joint.RotKeys) {
        out.write(key.x);
        out.write(key.y);
        out.write(key.z);
        out.write(key.w);
    }
    out.write(joint.UserValue);
    out.write(joint.IKEnd);
    mesh::writeVector(out, joint.IKAxis);
    out.write(joint.IKWeight);
}

// A joint index stored in the stream: negative (none) or one of the joints.
std::int32_t readJointLink(core::ByteReader& in, std::uint32_t joints, std::string_view what) {
    // Tested against the total announced by the stream, not the joints read so far, so a joint may
    // name a parent or IK end that is stored after it.
    const auto index = in.read<std::int32_t>(what);
    if (index >= 0 && static_cast<std::uint32_t>(index) >= joints)
        in.fail(what, "joint " + std::to_string(index) + " is not one of the " + std::to_string(joints));
    return index;
}

TJoint readJoint(core::ByteReader& in, std::uint32_t joints) {
    TJoint joint;
    joint.Name = in.shortString(kJointNameCapacity, "joint name");
    joint.ParentJoint = readJointLink(in, joints, "parent joint");
    // A parent is stricter than an IK end: -1 is the only negative value accepted here, while
    // IKEnd may hold any negative number.
    if (joint.ParentJoint < -1) in.fail("parent joint", "negative index " + std::to_string(joint.ParentJoint));
    joint.OriginPos = mesh::readVector(in, "joint origin");
    joint.OriginAngles = mesh::readVector(in, "joint angles");
    // 12 and 16 are the bytes of one key, three and four floats. A count too large for the
    // remaining stream fails here, before the resize.
    const std::uint32_t transKeys = in.count("translation key count", 12, kMaxKeys);
    const std::uint32_t rotKeys = in.count("rotation key count", 16, kMaxKeys);
    joint.TransKeys.resize(transKeys);
    for (TVec3f& key : joint.TransKeys)
        key = mesh::readVector(in, "translation key");
    joint.RotKeys.resize(rotKeys);
    for (TQuat4f& key : joint.RotKeys) {
        key.x = in.read<float>("rotation key");
        key.y = in.read<float>("rotation key");
        key.z = in.read<float>("rotation key");
        key.w = in.read<float>("rotation key");
    }
    joint.UserValue = in.read<std::int32_t>("joint user value");
    joint.IKEnd = readJointLink(in, joints, "IK end joint");
    joint.IKAxis = mesh::readVector(in, "IK axis");
    joint.IKWeight = in.read<float>("IK weight");
    return joint;
}

// Needs the complete joint list, since the cycle's joint decides how many keys its frames may
// choose from.
TCycle readCycle(core::ByteReader& in, const std::vector<TJoint>& joints) {
    TCycle cycle;
    cycle.Joint = in.read<std::int32_t>("cycle joint");
    if (cycle.Joint < 0 || static_cast<std::size_t>(cycle.Joint) >= joints.size())
        in.fail("cycle joint",
                "joint " + std::to_string(cycle.Joint) + " is not one of the " + std::to_string(joints.size()));
    const TJoint& joint = joints[static_cast<std::size_t>(cycle.Joint)];
    const std::uint32_t transFrames = in.count("translation frame count", kFrameBytes, kMaxFrames);
    const std::uint32_t rotFrames = in.count("rotation frame count", kFrameBytes, kMaxFrames);
    // Translation and rotation frames index separate pools, so each list is checked against its
    // own: key 4 may be valid in one and out of range in the other.
    cycle.TransFrames = readFrames(in, transFrames, joint.TransKeys.size(), "translation frame");
    cycle.RotFrames = readFrames(in, rotFrames, joint.RotKeys.size(), "rotation frame");
    // Any nonzero byte counts as looping; the writer stores 1.
    cycle.Loop = in.read<std::uint8_t>("cycle loop") != 0;
    return cycle;
}

}  // namespace

// Stores the members as they stand; the range checks on links and keys are made by the reader.
void WriteJointAnimStream(const Skeleton& skeleton, core::ByteWriter& out) {
    out.write(skeleton.jointCount());
    for (const TJoint& joint : skeleton.Joints)
        writeJoint(out, joint);
    out.write(skeleton.animationCount());
    for (const TAnimation& animation : skeleton.Animations) {
        out.shortString(animation.Name, kJointNameCapacity);
        out.write(static_cast<std::int32_t>(animation.Cycles.size()));
        for (const TCycle& cycle : animation.Cycles) {
            out.write(cycle.Joint);
            out.write(static_cast<std::int32_t>(cycle.TransFrames.size()));
            out.write(static_cast<std::int32_t>(cycle.RotFrames.size()));
            writeFrames(out, cycle.TransFrames);
            writeFrames(out, cycle.RotFrames);
            out.write(static_cast<std::uint8_t>(cycle.Loop ? 1 : 0));
        }
    }
}

Skeleton ReadJointAnimStream(core::ByteReader& in) {
    Skeleton skeleton;
    const std::uint32_t joints = in.count("joint count", kJointBytes, kMaxJoints);
    skeleton.Joints.reserve(joints);
    for (std::uint32_t j = 0; j < joints; ++j)
        skeleton.Joints.push_back(readJoint(in, joints));
    // Must follow the joints: readCycle looks up each cycle's joint and its key counts.
    const std::uint32_t animations = in.count("animation count", kAnimationBytes, kMaxAnimations);
    skeleton.Animations.resize(animations);
    for (TAnimation& animation : skeleton.Animations) {
        animation.Name = in.shortString(kJointNameCapacity, "animation name");
        const std::uint32_t cycles = in.count("cycle count", kCycleBytes, kMaxCycles);
        animation.Cycles.reserve(cycles);
        for (std::uint32_t c = 0; c < cycles; ++c)
            animation.Cycles.push_back(readCycle(in, skeleton.Joints));
    }
    return skeleton;
}

}  // namespace kx::scene
