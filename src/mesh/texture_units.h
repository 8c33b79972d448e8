// Switching texturing off on every texture unit, for objects that draw untextured (curves) or
// must not pick up the textures of earlier objects (billboards).
#pragma once

namespace kx::mesh {

// For every texture unit from the highest down to unit 0: selects it (with OpenGL 1.3) and
// disables its 1D and 2D targets, the 3D target (with OpenGL 1.2) and the cube-map target (with
// OpenGL 1.3). Unit 0 is left active. Without OpenGL 1.3 there is one unit. The applied-state
// cache forgets the texture settings in effect, so the next ones to display apply again.
void disableTexturingOnAllUnits();

}  // namespace kx::mesh
