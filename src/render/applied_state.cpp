/*
 * Holds the single applied-state record, created on first use and emptied by assignment.
 */
#include "render/applied_state.h"

namespace kx::render {

AppliedState& appliedState() {
    static AppliedState state;
    return state;
}

void invalidateShaderUpdate() {
    appliedState() = AppliedState{};
}

}  // namespace kx::render
