// The scene renderer's frame: the settings scripts change between frames (clear bits, background,
// shadow parameters, hints), the bound light, spot and view objects, the background with its sky
// box, kxDrawScene with its passes in order, and the renderer's start-up in every new OpenGL
// context. The state itself is the scene's (scene/renderer_state.h); the view and projection
// functions are in renderer_view.h, the object passes in frame_passes.h.
#pragma once

#include <cstdint>

#include "math/types.h"

namespace kx::scene {
class TObj;
}

namespace kx::render {

// ---- settings ------------------------------------------------------------------------------

void kxSetBackColor(float r, float g, float b, float a);
void kxClearScreen();
void kxSetClearBits(std::int32_t bits);
void kxSetShadowLength(float length);
void kxSetShadowStencilStart(std::int32_t value);
void kxSetShadowViewDist(float distance);
void kxFastHint();
void kxNiceHint();

// ---- bound objects: an index outside 0..7 is ignored ----------------------------------------

void BindLight(std::int32_t index, scene::TObj* object);
void BindSpotLight(std::int32_t index, scene::TObj* object);
void BindView(scene::TObj* object);

// ---- the frame -----------------------------------------------------------------------------

// With no sky box the clear bits are cleared; a cube-map sky box is drawn around the eye instead
// of clearing colour (with OpenGL 1.3 only); any other texture as sky box clears colour.
void kxDrawBackground();
// Camera, transforms, dynamic textures, background, program parameters, objects, flares.
void kxDrawScene();

// ---- start-up ------------------------------------------------------------------------------

// In every new context, after the texture limits are known: fixed state, light 0, the identity
// view, the viewport and projection for the client size, a fresh reflection matrix list. Also
// makes this renderer the one the dynamic textures draw through.
void startRenderer(std::int32_t clientWidth, std::int32_t clientHeight);

}  // namespace kx::render
