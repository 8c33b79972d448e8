// The applied-state cache: which render settings, texture settings (per unit), textures (per
// unit), material and programs are in effect, so that displaying the same asset again costs no
// OpenGL call. It lives with TShader, below the assets, because scene code must empty it too:
// TDisplayList::Compile does before recording, so that every state change DrawList makes is
// really issued and therefore recorded.
//
// Entries are object references, not addresses: a freed asset's reference dies with it, so an
// asset made later at the same address is never taken for one already applied. The cache is
// emptied by kxInvalidateShaderUpdate, by every new context, and by anything that changes the
// OpenGL state behind the assets' back.
#pragma once

#include <array>
#include <cstdint>

#include "core/object.h"
#include "render/gl/gl_capabilities.h"

namespace kx::scene {

struct AppliedState {
    static constexpr int kUnits = render::gl::kMaxTextureUnits;

    // 0-based; always within 0 .. kUnits - 1.
    std::int32_t currentUnit = 0;
    core::ObjectRef renderSettings = 0;
    std::array<core::ObjectRef, kUnits> textureSettings{};
    std::array<core::ObjectRef, kUnits> textures{};
    core::ObjectRef material = 0;
    core::ObjectRef vertexProgram = 0;
    core::ObjectRef fragmentProgram = 0;
};

AppliedState& appliedState();

// kxInvalidateShaderUpdate.
void invalidateShaderUpdate();

// True when `asset` is what `slot` says is in effect; otherwise records it there (the caller
// applies it) and returns false.
inline bool alreadyApplied(core::ObjectRef& slot, const core::TObject& asset) {
    if (slot == asset.ref()) return true;
    slot = asset.ref();
    return false;
}

}  // namespace kx::scene
