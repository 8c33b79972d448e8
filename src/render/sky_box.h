// The sky box: a cube-map texture drawn as a box around the eye before the scene. The renderer's
// reference to it is scene::rendererState().skyBoxTexture (dropped when the texture is freed).
#pragma once

#include "render/gl/gl_api.h"

namespace kx::render {

class TTexture;

// kxSetSkyBoxTexture (null removes it).
void setSkyBoxTexture(TTexture* texture);

// DisplaySkyBox of both cube-map kinds: needs OpenGL 1.3; draws a box of side `size` with the
// cube map `texObject` on unit 0, lighting, depth and culling off, the texture matrix loaded with
// the renderer's reflection matrix; leaves the state as it found it and empties the
// applied-state cache.
void drawSkyBox(GLuint texObject, float size);

}  // namespace kx::render
