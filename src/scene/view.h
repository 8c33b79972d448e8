// View-matrix operations the scene needs (a camera object sets the view through them).
#pragma once

namespace kx::scene {

// Inverted view matrix := inverse of the view matrix; records the reflection matrix list (its
// rotation part loaded into the texture matrix) and resets the texture matrix.
void ViewComputeInvertedTextureMatrixList();

}  // namespace kx::scene
