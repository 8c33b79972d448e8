// The object passes of a frame: global matrices of the shown objects, the lights that follow
// bound objects, the Display traversal that draws the opaque objects and queues the others, the
// shadow pass and the transparent pass, farthest first.
#pragma once

namespace kx::render {

// UpdateGlobalMatrix of every shown object, in list order.
void kxTransform();
// Bound lights, the traversal, the shadow pass, the transparent pass.
void kxDrawObjects();

}  // namespace kx::render
