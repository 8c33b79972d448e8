// The applied-state cache: which state sets, textures, material and programs were applied last,
// so a shader's Display can skip work when the same asset is still in effect. Anything that
// changes OpenGL state behind the shaders' back (compiling a display list, the shadow and
// transparent passes) clears it with kxInvalidateShaderUpdate.
//
// A destroyed shader is cleared from the cache at once (through the "object destroyed"
// notification), so a new asset at the same address is never taken for it.
#pragma once

#include <array>
#include <cstdint>

namespace kx::scene {

class TShader;

inline constexpr std::size_t kMaxTextureUnits = 32;

struct AppliedShaderState {
    std::int32_t currentUnit = 0;  // 0-based
    const TShader* renderSettings = nullptr;
    std::array<const TShader*, kMaxTextureUnits> textureSettings{};
    std::array<const TShader*, kMaxTextureUnits> textures{};
    const TShader* material = nullptr;
    const TShader* vertexProgram = nullptr;
    const TShader* fragmentProgram = nullptr;
    bool renderSettingsValid = false;
    std::array<bool, kMaxTextureUnits> textureSettingsValid{};
    std::array<bool, kMaxTextureUnits> textureValid{};
    bool materialValid = false;
    bool vertexProgramValid = false;
    bool fragmentProgramValid = false;
};

AppliedShaderState& appliedShaderState();

// Clears the whole cache.
void kxInvalidateShaderUpdate();

}  // namespace kx::scene
