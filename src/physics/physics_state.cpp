/*
 * Holds the single physics state and the helpers that refuse an operation, postpone a release or
 * write a log line.
 */
#include "physics/physics_state.h"

#include <string>
#include <utility>

#include "physics/body.h"
#include "physics/initialize.h"
#include "physics/physics_error.h"

namespace kx::physics {

PhysicsState::PhysicsState()
    : objectDestroyed(core::onObjectDestroyed([this](core::TObject& object) {
          if (attachments.empty()) return;
          const auto [first, last] = attachments.equal_range(&object);
          // objectGone must not erase entries of this range, since the loop still holds iterators
          // into it; they are erased together afterwards.
          for (auto it = first; it != last; ++it)
              it->second->objectGone();
          attachments.erase(first, last);
      })) {}

PhysicsState& physicsState() {
    static PhysicsState state;
    return state;
}

// Whatever the script left alive goes with the process.
PhysicsState::~PhysicsState() {
    closePhysics(*this);
}

void requireOde() {
    if (!physicsState().odeOpen) throw PhysicsError("physics is not initialised (PhysicInitialize)");
}

void requireNoCollision(const char* operation) {
    if (physicsState().colliding)
        throw PhysicsError(std::string(operation) + " cannot run inside OnPhysContact");
}

void releaseWhenSafe(std::function<void()> release) {
    PhysicsState& state = physicsState();
    if (state.colliding)
        state.pendingReleases.push_back(std::move(release));
    else
        release();
}

void runPendingReleases() {
    // The list is swapped out first, so a release that queues another cannot disturb this loop;
    // the new one waits for the next call.
    for (const std::function<void()>& release : std::exchange(physicsState().pendingReleases, {}))
        release();
}

void physicsLog(std::string_view line) {
    if (const LogSink& log = physicsState().log) log(line);
}

}  // namespace kx::physics
