// TObj: the joint-animation members, over the skeleton's data (joints.h) and algorithms
// (animation.h, ik.h), and the joint-animation section of object files.
#include <optional>
#include <string>

#include "scene/animation.h"
#include "scene/ik.h"
#include "scene/joint_connections.h"
#include "scene/joint_stream.h"
#include "scene/obj.h"
#include "scene/running_animations.h"

namespace kx::scene {

namespace {

// The full header is consumed before the offset in it is used, so a file cut off inside its header
// is not taken for one that has no section.
constexpr std::size_t kFileHeaderSize = 64;
constexpr std::size_t kJointSectionEntry = 4;  // byte offset of the section's position in the header

}  // namespace

// Returns false and changes nothing when the skeleton has no such joint. A null obj clears the
// connection; only a real connection makes this object tracked, and clearing leaves the tracking
// as it was.
bool TObj::SetJointConnection(std::int32_t joint, TObj* obj) {
    TJoint* j = skeleton_.joint(joint);
    if (j == nullptr) return false;
    j->ConnectedObj = obj;
    if (obj != nullptr) trackJointConnections(*this);
    return true;
}

// Compares addresses without reading through them. The loop goes on after a match because several
// joints may hold the same object.
void TObj::disconnectJoints(const TObj* object) {
    for (TJoint& joint : skeleton_.Joints)
        if (joint.ConnectedObj == object) joint.ConnectedObj = nullptr;
}

void TObj::disconnectAllJoints() {
    for (TJoint& joint : skeleton_.Joints)
        joint.ConnectedObj = nullptr;
}

void TObj::CreateAnimations(std::int32_t count) {
    scene::CreateAnimations(skeleton_, count);
}

void TObj::SetupAnimations() {
    scene::SetupAnimations(skeleton_);
}

void TObj::Animate(std::int32_t anim, std::int32_t delta) {
    animateSkeleton(*this, anim, delta);
}

void TObj::AnimateIK(std::int32_t joint) {
    animateIK(*this, joint);
}

void TObj::ResetAnimation(std::int32_t anim) {
    scene::ResetAnimation(skeleton_, anim);
}

void TObj::ShowAnimation(std::int32_t anim) {
    // An index with no animation is dropped here, so it never reaches the running list from this
    // call.
    if (skeleton_.animation(anim) != nullptr) runningAnimations().show(this, anim);
}

void TObj::HideAnimation(std::int32_t anim) {
    runningAnimations().hide(this, anim);
}

void TObj::ReplaceAnimation(std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength) {
    scene::ReplaceAnimation(*this, oldAnim, newAnim, blendLength);
}

void TObj::CompactAnimations() {
    scene::CompactAnimations(skeleton_);
}

void TObj::WriteJointAnimStream(core::ByteWriter& out) const {
    scene::WriteJointAnimStream(skeleton_, out);
}

void TObj::ReadJointAnimStream(core::ByteReader& in) {
    // The assignment happens after the whole section has been read, so an exception from the
    // reader leaves the old skeleton in place. On success the old joints go, together with their
    // connections.
    skeleton_ = scene::ReadJointAnimStream(in);
}

bool TObj::SetJointAnimByFile(std::string_view name, const core::AssetReader& assets, std::string& error) {
    const std::optional<std::string> file = assets.read(name, error);
    return file && SetJointAnimFromObjectFile(*file, name, error);
}

bool TObj::SetJointAnimFromObjectFile(std::string_view file, std::string_view name, std::string& error) {
    core::ByteReader in(file, std::string(name));
    try {
        in.skip(kJointSectionEntry, "object file header");
        const auto offset = in.read<std::int32_t>("object file header");
        // 4 bytes skipped, 4 read and 56 skipped here make up the 64 of the header.
        in.skip(kFileHeaderSize - kJointSectionEntry - 4, "object file header");
        // No section counts as success and keeps the present skeleton.
        if (offset == 0) return true;
        // An offset equal to the file size passes and gives an empty section. Anything larger must
        // stop here, because substr would throw std::out_of_range, which the handler below does
        // not catch.
        if (offset < 0 || static_cast<std::size_t>(offset) > file.size())
            in.fail("joint-animation offset", std::to_string(offset) + " is outside the file");
        core::ByteReader section(file.substr(static_cast<std::size_t>(offset)),
                                 std::string(name) + " (joint-animation section)");
        ReadJointAnimStream(section);
        return true;
    } catch (const core::StreamError& problem) {
        error = problem.what();
        return false;
    }
}

}  // namespace kx::scene
