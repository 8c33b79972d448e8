/*
 * Draws an object once per slice into the frame buffer, each time clipped to one slab of its
 * bounding box, and reads the pictures back into a box of RGBA texels. The GL state it changes is
 * put back before the texture is made. The finished texture takes over the box and is then handed
 * to the texture registry, which owns it.
 */
#include "render/build_texture_3d.h"

#include <array>

#include "render/asset_registries.h"
#include "render/renderer_link.h"
#include "scene/renderer_state.h"

namespace kx::render {

TTexture3D* BuildTexture3D(scene::TObj* obj, std::int32_t width, std::int32_t height, std::int32_t depth,
                           std::int32_t components) {
    // Everything is refused here, before memory is allocated or GL state touched, so a null result
    // leaves no trace.
    if (obj == nullptr || width < 1 || height < 1 || depth < 1 || !pixelBytes(width, height, depth))
        return nullptr;
    auto box = std::make_unique<TTexBox>(width, height, depth);
    const math::TVec3f lo = obj->Min, hi = obj->Max;
    const float slab = (hi.z - lo.z) / static_cast<float>(depth);

    // The viewport is read back from GL to be restored later, while the clear colour is restored
    // from the renderer's own state.
    std::array<GLint, 4> viewport{};
    gl::glGetIntegerv(GL_VIEWPORT, viewport.data());
    gl::glViewport(0, 0, width, height);
    gl::glClearColor(0, 0, 0, 0);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPushMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    const std::size_t sliceBytes = static_cast<std::size_t>(width) * height * 4;
    for (std::int32_t k = 0; k < depth; ++k) {
        // The eye looks down −Z from the origin: the slab z ∈ [lo.z + k·slab, lo.z + (k+1)·slab]
        // lies between the distances −(its top) and −(its bottom).
        const double bottom = lo.z + slab * static_cast<float>(k);
        gl::glMatrixMode(GL_PROJECTION);
        gl::glLoadIdentity();
        // For z from -1 to 1 and depth 4 a slab is 0.5 thick; slice 1 has its bottom at -0.5, so
        // near is 0 and far is 0.5, which shows z from -0.5 to 0.
        gl::glOrtho(lo.x, hi.x, lo.y, hi.y, -(bottom + slab), -bottom);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        obj->DrawObj();
        // Four bytes per texel make each row a multiple of 4 bytes, so GL's default pack alignment
        // adds no padding and slices lie exactly sliceBytes apart.
        gl::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                         box->pixels.data() + sliceBytes * static_cast<std::size_t>(k));
    }
    // The modelview mode is current after the loop, so its stack is popped first, then the
    // projection's.
    gl::glPopMatrix();
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPopMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    const math::TColor4f back = scene::rendererState().backColor;
    gl::glClearColor(back.r, back.g, back.b, back.a);
    gl::glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    rendererLink().restoreView();

    auto texture = std::make_unique<TTexture3D>();
    texture->setComponents(components);
    texture->adoptSlot(0, std::move(box));
    return static_cast<TTexture3D*>(addTexture(std::move(texture)));
}

}  // namespace kx::render
