#include "render/fog.h"

#include "render/gl/gl_api.h"

namespace kx::render {

void FogColor(float r, float g, float b, float a) {
    const GLfloat colour[4] = {r, g, b, a};
    gl::glFogfv(GL_FOG_COLOR, colour);
}

void FogDensity(float value) {
    gl::glFogf(GL_FOG_DENSITY, value);
}

void FogStart(float value) {
    gl::glFogf(GL_FOG_START, value);
}

void FogEnd(float value) {
    gl::glFogf(GL_FOG_END, value);
}

void FogLinear() {
    gl::glFogi(GL_FOG_MODE, GL_LINEAR);
}

void FogExp() {
    gl::glFogi(GL_FOG_MODE, GL_EXP);
}

void FogExp2() {
    gl::glFogi(GL_FOG_MODE, GL_EXP2);
}

void FogEnable() {
    gl::glEnable(GL_FOG);
}

void FogDisable() {
    gl::glDisable(GL_FOG);
}

}  // namespace kx::render
