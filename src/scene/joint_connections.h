// Which objects have joints connected to other objects, so that an object that is destroyed
// leaves every joint that moved it: one subscription to the destroyed notification for all of
// them. An owner stays on the list until it is destroyed itself.
#pragma once

namespace kx::scene {

class TObj;

void trackJointConnections(TObj& owner);

}  // namespace kx::scene
