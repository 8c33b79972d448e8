// Switching texturing off unit by unit, for drawing that must not pick up the textures earlier
// drawing left switched on (untextured curves and shadows, billboards, lens flares, the sky box's
// other units, texture settings that disable texturing).
#pragma once

#include <cstdint>

namespace kx::render::gl {

enum class TextureGeneration { kept, off };

// For every texture unit of the current context from the highest down to `lowestUnit`: selects it
// (with OpenGL 1.3) and disables its 1D and 2D targets, its 3D target (with OpenGL 1.2) and its
// cube-map target (with OpenGL 1.3); with `generation` off also the generation of its S, T, R and
// Q coordinates. The last unit selected is `lowestUnit`. Without OpenGL 1.3 there is one unit.
void disableTexturingDownTo(std::int32_t lowestUnit, TextureGeneration generation = TextureGeneration::kept);

}  // namespace kx::render::gl
