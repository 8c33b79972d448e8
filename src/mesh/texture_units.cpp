#include "mesh/texture_units.h"

#include <algorithm>

#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/applied_state.h"

namespace kx::mesh {

namespace {

// The fixed-function units of the current context, at most 32 (the applied-state cache's size).
// Asked of the driver at every call: this library lies below the renderer's record of the context.
GLint textureUnitCount() {
    GLint units = 1;
    gl::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    return std::clamp<GLint>(units, 1, 32);
}

}  // namespace

void disableTexturingOnAllUnits() {
    const gl::GLCapabilities& features = gl::glCapabilities();
    const GLint units = features.gl13 ? textureUnitCount() : 1;
    for (GLint unit = units - 1; unit >= 0; --unit) {
        if (features.gl13) gl::glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl::glDisable(GL_TEXTURE_1D);
        gl::glDisable(GL_TEXTURE_2D);
        if (features.gl12) gl::glDisable(GL_TEXTURE_3D);
        if (features.gl13) gl::glDisable(GL_TEXTURE_CUBE_MAP);
    }
    // The targets the texture settings switched on are off now, and unit 0 is active: settings
    // applied before must be applied again, not skipped as still in effect.
    scene::AppliedState& cache = scene::appliedState();
    cache.textureSettings.fill(0);
    cache.currentUnit = 0;
}

}  // namespace kx::mesh
