#include "scene/joint_connections.h"

#include <unordered_map>

#include "core/object.h"
#include "scene/obj.h"

namespace kx::scene {

namespace {

struct Connections {
    // Keyed by the owner's TObject address, which is what the notification names.
    std::unordered_map<const core::TObject*, TObj*> owners;
    core::DestroyedSubscription subscription = core::onObjectDestroyed([this](core::TObject& gone) {
        // Compares addresses only: the object that goes is not called.
        owners.erase(&gone);
        for (const auto& [key, owner] : owners)
            for (TJoint& joint : owner->skeleton().Joints)
                if (static_cast<core::TObject*>(joint.ConnectedObj) == &gone) joint.ConnectedObj = nullptr;
    });
};

Connections& connections() {
    // Never destroyed: objects may be freed during the exit of other statics.
    static auto* instance = new Connections;
    return *instance;
}

}  // namespace

void trackJointConnections(TObj& owner) {
    connections().owners.emplace(&owner, &owner);
}

}  // namespace kx::scene
