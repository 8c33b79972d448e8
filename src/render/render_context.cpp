/*
 * Keeps one process-wide record of the OpenGL context's texture limit and generation, which
 * callers read by const reference.
 */
#include "render/render_context.h"

#include "render/gl/gl_api.h"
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
    // If the query writes nothing, the earlier limit stays, 256 at first.
    if (size > 0) context.textureSizeLimit = size;
    ++context.generation;
    scene::invalidateShaderUpdate();
}

void setTextureSizeLimit(std::int32_t limit) {
    if (limit > 0) current().textureSizeLimit = limit;
}

}  // namespace kx::render
