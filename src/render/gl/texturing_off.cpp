/*
 * Walks the texture units downwards and switches off the targets that the context's version knows.
 */
#include "render/gl/texturing_off.h"

#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"

namespace kx::render::gl {

void disableTexturingDownTo(std::int32_t lowestUnit, TextureGeneration generation) {
    const GLCapabilities& caps = glCapabilities();
    // With four units and `lowestUnit` 1, units 3, 2 and 1 are visited. A `lowestUnit` at or above
    // the unit count changes nothing, not even the active unit.
    for (std::int32_t unit = caps.textureUnits - 1; unit >= lowestUnit; --unit) {
        if (caps.gl13) glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        if (caps.gl12) glDisable(GL_TEXTURE_3D);
        if (caps.gl13) glDisable(GL_TEXTURE_CUBE_MAP);
        if (generation == TextureGeneration::off)
            for (const GLenum coordinate : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
                glDisable(coordinate);
    }
}

}  // namespace kx::render::gl
