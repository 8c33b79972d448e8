// What the shading assets know about the current OpenGL context: the optional features they may
// use, the texture size limit, and a generation number that changes with every new context.
//
// Assets own display lists and texture objects. A new context starts empty, so the names an asset
// got from the previous one mean nothing there (and may even belong to another asset by now): an
// asset recognises a stale name by its generation, makes a new one when it compiles again, and
// never deletes a name of an older context (see gl_names.h).
#pragma once

#include <cstdint>

namespace kx::render {

// The optional OpenGL features themselves and the texture unit count are the context's
// capabilities (render/gl/gl_capabilities.h).
struct RenderContext {
    // The largest texture side pictures are stretched to (GL_MAX_TEXTURE_SIZE of the driver).
    std::int32_t textureSizeLimit = 256;
    std::uint32_t generation = 0;
};

const RenderContext& renderContext();

// After every context creation, once the entry points and capabilities are known: queries the
// texture size limit, starts a new generation and empties the applied-state cache.
void startRenderContext();

// The texture size limit alone (scripts and tests; the start above sets it from the driver).
void setTextureSizeLimit(std::int32_t limit);

}  // namespace kx::render
