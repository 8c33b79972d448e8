/*
 * Keeps one copy of the fog settings for the whole process, in a static that outlives any single
 * context. The setters update that copy and pass the same value to the current OpenGL context,
 * also while fog is disabled. The three mode functions go through setMode and the two switches
 * through setEnabled, and applyFog replays the stored set.
 */
#include "render/fog.h"

#include "render/gl/gl_api.h"

namespace kx::render {
namespace {

// OpenGL's own defaults until the script changes them.
struct FogState {
    GLfloat colour[4] = {0, 0, 0, 0};
    GLfloat density = 1;
    GLfloat start = 0;
    GLfloat end = 1;
    GLint mode = GL_EXP;
    bool enabled = false;
};

FogState& fog() {
    static FogState state;
    return state;
}

void setMode(GLint mode) {
    fog().mode = mode;
    gl::glFogi(GL_FOG_MODE, mode);
}

void setEnabled(bool enabled) {
    fog().enabled = enabled;
    if (enabled) {
        gl::glEnable(GL_FOG);
    } else {
        gl::glDisable(GL_FOG);
    }
}

}  // namespace

void FogColor(float r, float g, float b, float a) {
    FogState& state = fog();
    state.colour[0] = r;
    state.colour[1] = g;
    state.colour[2] = b;
    state.colour[3] = a;
    gl::glFogfv(GL_FOG_COLOR, state.colour);
}

void FogDensity(float value) {
    fog().density = value;
    gl::glFogf(GL_FOG_DENSITY, value);
}

void FogStart(float value) {
    fog().start = value;
    gl::glFogf(GL_FOG_START, value);
}

void FogEnd(float value) {
    fog().end = value;
    gl::glFogf(GL_FOG_END, value);
}

void FogLinear() {
    setMode(GL_LINEAR);
}

void FogExp() {
    setMode(GL_EXP);
}

void FogExp2() {
    setMode(GL_EXP2);
}

void FogEnable() {
    setEnabled(true);
}

void FogDisable() {
    setEnabled(false);
}

// Must run with the new context current. Ending in setEnabled writes the stored flag back to
// itself, which leaves the state unchanged.
void applyFog() {
    const FogState& state = fog();
    gl::glFogfv(GL_FOG_COLOR, state.colour);
    gl::glFogf(GL_FOG_DENSITY, state.density);
    gl::glFogf(GL_FOG_START, state.start);
    gl::glFogf(GL_FOG_END, state.end);
    gl::glFogi(GL_FOG_MODE, state.mode);
    setEnabled(state.enabled);
}

}  // namespace kx::render
