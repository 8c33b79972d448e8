// Switching texturing off on every texture unit, for objects that draw untextured (curves) or
// must not pick up the textures of earlier objects (billboards).
#pragma once

namespace kx::mesh {

// Texturing off on every unit (render::gl::disableTexturingDownTo(0)), unit 0 left active, and the
// applied-state cache forgets the texture settings in effect, so the next ones to display apply
// again.
void disableTexturingOnAllUnits();

}  // namespace kx::mesh
