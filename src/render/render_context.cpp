#include "render/render_context.h"

#include <algorithm>

#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/applied_state.h"

namespace kx::render {
namespace {

RenderContext& current() {
    static RenderContext context;
    return context;
}

}  // namespace

const RenderContext& renderContext() {
    return current();
}

void startRenderContext() {
    RenderContext& context = current();
    GLint size = 0;
    gl::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size > 0) context.textureSizeLimit = size;
    GLint units = 1;
    if (gl::glCapabilities().gl13) gl::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    context.textureUnits = std::clamp<GLint>(units, 1, scene::AppliedState::kUnits);
    ++context.generation;
    scene::invalidateShaderUpdate();
}

void disableTexturingDownTo(std::int32_t lowestUnit) {
    for (std::int32_t unit = current().textureUnits - 1; unit >= lowestUnit; --unit) {
        gl::glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl::glDisable(GL_TEXTURE_1D);
        gl::glDisable(GL_TEXTURE_2D);
        gl::glDisable(GL_TEXTURE_3D);
        gl::glDisable(GL_TEXTURE_CUBE_MAP);
    }
}

void setTextureSizeLimit(std::int32_t limit) {
    if (limit > 0) current().textureSizeLimit = limit;
}

}  // namespace kx::render
