/*
 * Holds one shared record, built on first use, and resets it by assignment.
 */
#include "scene/applied_state.h"

namespace kx::scene {

AppliedState& appliedState() {
    static AppliedState state;
    return state;
}

void invalidateShaderUpdate() {
    appliedState() = AppliedState{};
}

}  // namespace kx::scene
