/*
 * Keeps the renderer's reference to the sky box texture and draws the box itself in immediate
 * mode. Drawing saves the attribute groups it touches, sets up unit 0 for a cube map, emits six
 * quads and restores. Matrices and the matrix mode lie outside the saved groups, so they are reset
 * by hand.
 */
#include "render/gl/gl_capabilities.h"
#include "render/sky_box.h"

#include "render/gl/gl_capabilities.h"
#include "render/gl/texturing_off.h"
#include "render/renderer_link.h"
#include "render/texture.h"
#include "scene/applied_state.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

// Corner signs of the six faces, four corners each: z = −1, z = +1, y = −1, y = +1, x = −1, x = +1.
constexpr float kCorners[24][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1},
    {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1},
};

}  // namespace

void setSkyBoxTexture(TTexture* texture) {
    scene::rendererState().skyBoxTexture = texture;
}

void drawSkyBox(GLuint texObject, float size) {
    // Cube maps and glActiveTexture belong to OpenGL 1.3; without it nothing is drawn.
    if (!gl::glCapabilities().gl13) return;
    const float half = size / 2;
    gl::glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    gl::disableTexturingDownTo(1);
    gl::glActiveTexture(GL_TEXTURE0);
    gl::glEnable(GL_TEXTURE_CUBE_MAP);
    gl::glDisable(GL_TEXTURE_GEN_S);
    gl::glDisable(GL_TEXTURE_GEN_T);
    gl::glDisable(GL_TEXTURE_GEN_R);
    gl::glBindTexture(GL_TEXTURE_CUBE_MAP, texObject);
    // The texture object's own wraps change here, not the texture's stored ones.
    gl::glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl::glDisable(GL_LIGHTING);
    gl::glDisable(GL_DEPTH_TEST);
    // Both faces of a pair list their corners in the same turn, so one of them faces away from the
    // eye and would be culled.
    gl::glDisable(GL_CULL_FACE);
    gl::glDepthMask(GL_FALSE);
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl::glMatrixMode(GL_TEXTURE);
    const math::TMat4f reflection = reflectionMatrix();
    gl::glLoadMatrixf(reflection.m);
    gl::glBegin(GL_QUADS);
    for (const auto& c : kCorners) {
        // A cube map lookup uses only the direction, so the bare signs serve as coordinates. With
        // size 10, the corner (1, -1, 1) is drawn at (5, -5, 5).
        gl::glTexCoord3f(c[0], c[1], c[2]);
        gl::glVertex3f(c[0] * half, c[1] * half, c[2] * half);
    }
    gl::glEnd();
    gl::glLoadIdentity();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPopAttrib();
    // The binding was changed directly, past the cache of applied shaders.
    scene::invalidateShaderUpdate();
}

}  // namespace kx::render
