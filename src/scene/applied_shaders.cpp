/*
 * Keeps one process-wide record of the shaders in effect, created on first use, which empties the
 * matching slots itself whenever an object is destroyed.
 */
#include "scene/applied_shaders.h"

#include "core/object.h"
#include "scene/shader.h"

namespace kx::scene {

namespace {

void forgetSlot(const TShader*& slot, bool& valid, const core::TObject& gone) {
    // The comparison is by address, so a destroyed object that is not a shader simply matches
    // nothing.
    if (slot != nullptr && static_cast<const core::TObject*>(slot) == &gone) {
        slot = nullptr;
        valid = false;
    }
}

struct SubscribedCache {
    AppliedShaderState state;
    core::DestroyedSubscription subscription = core::onObjectDestroyed([this](core::TObject& gone) {
        forgetSlot(state.renderSettings, state.renderSettingsValid, gone);
        forgetSlot(state.material, state.materialValid, gone);
        forgetSlot(state.vertexProgram, state.vertexProgramValid, gone);
        forgetSlot(state.fragmentProgram, state.fragmentProgramValid, gone);
        for (std::size_t unit = 0; unit < kMaxTextureUnits; ++unit) {
            forgetSlot(state.textureSettings[unit], state.textureSettingsValid[unit], gone);
            forgetSlot(state.textures[unit], state.textureValid[unit], gone);
        }
    });
};

SubscribedCache& cache() {
    // Never deleted, so the subscription and the address its callback captured stay good until the
    // process ends.
    static auto* instance = new SubscribedCache;
    return *instance;
}

}  // namespace

AppliedShaderState& appliedShaderState() {
    return cache().state;
}

void kxInvalidateShaderUpdate() {
    // Replaces only the state; the subscription beside it lives on.
    appliedShaderState() = AppliedShaderState{};
}

}  // namespace kx::scene
