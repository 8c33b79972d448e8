// The stencil shadow pass: after the opaque objects are drawn, the shadow volumes of the frame's
// casters are drawn into the stencil buffer for each light that casts shadows, and the light's
// shadow colour is blended over every pixel whose stencil value is not 0.
//
// Casters beyond the shadow view distance from the eye cast nothing; casters with shadow mode 0
// (queued because they cast even outside the view volume), without a mesh, or with a mesh
// without triangles, have no volume and are skipped. Either method builds the
// mesh's shadow information first when it has none.
#pragma once

namespace kx::render {

// Runs over the frame's shadow list (when it is not empty) and leaves the applied-state cache
// empty.
void shadowPass();

}  // namespace kx::render
