// Lens flares: per light up to 16 textured quads placed along the line from the light through
// the middle of the view, drawn additively after the scene and faded by how much of a small
// screen rectangle around the light the depth buffer hides.
//
// The table refers to shaders without owning them; a shader that is destroyed leaves every
// flare that used it at once (the others keep their order).
#pragma once

#include <array>
#include <cstdint>

#include "scene/renderer_state.h"

namespace kx::scene {
class TShader;
}

namespace kx::render {

struct Flare {
    float position = 0;  // 0 at the light, 1 at the far point through the view centre
    float halfWidth = 0;
    float halfHeight = 0;
    float r = 0, g = 0, b = 0, a = 0;
    scene::TShader* shader = nullptr;
};

struct LightFlares {
    static constexpr std::int32_t kCapacity = 16;
    // The occlusion rectangle's half sizes in pixels; below 1 on either axis: no test.
    std::int32_t occlusionWidth = 0;
    std::int32_t occlusionHeight = 0;
    std::int32_t count = 0;
    std::array<Flare, kCapacity> flares{};  // ascending position
};

// The flares of light `index`, or null for an index outside 0..7.
const LightFlares* lightFlares(std::int32_t index);

// Inserts after every flare of equal or smaller position and returns the slot; 16 when the light
// has 16 already; -1 (nothing added) for a light index outside 0..7 or a null shader.
std::int32_t LightAddFlare(std::int32_t index, scene::TShader* shader, float position, float width, float height,
                           float r, float g, float b, float a);
void LightFlareOcclusion(std::int32_t index, std::int32_t width, std::int32_t height);
// Nothing for a slot outside 0 .. count - 1.
void LightRemoveFlare(std::int32_t index, std::int32_t slot);
// No flares and no occlusion test.
void LightRemoveFlares(std::int32_t index);
void LightDrawFlares();

}  // namespace kx::render
