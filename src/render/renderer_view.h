// The camera and the projection: the view matrix and the perspective parameters of the renderer
// state, changed through the OpenGL matrix stack as scripts expect (the new matrix is built
// there and read back), and the view directions scripts read from it.
#pragma once

#include <cstdint>

#include "math/types.h"

namespace kx::render {

// Viewport (0, 0, W, H), a height of 0 taken as 1, and the projection for it.
void kxResizeViewport(std::int32_t width, std::int32_t height);
// Stores the four values and rebuilds the projection for the current viewport.
void ViewPerspective(double fovY, double aspect, double zNear, double zFar);
// Projection from the perspective parameters for a W x H viewport, then the view matrix loaded
// into the model-view matrix and the frustum planes rebuilt.
void applyProjection(std::int32_t width, std::int32_t height);

// View := view x translation.
void ViewMove(float x, float y, float z);
// View := Rx x Ry x Rz x view (degrees).
void ViewRotate(float ax, float ay, float az);
// View := Rx x Ry x Rz x translation: a camera at P is set with -P.
void ViewSet(float x, float y, float z, float ax, float ay, float az);

// S times the first, second or third row of the view matrix's rotation part.
math::TVec3f ViewDirectionX(float s);
math::TVec3f ViewDirectionY(float s);
math::TVec3f ViewDirectionZ(float s);

void kxGetViewMatrix(math::TMat4f& m);
// Valid after the last ViewComputeInvertedTextureMatrixList.
void kxGetInvertedViewMatrix(math::TMat4f& m);

}  // namespace kx::render
