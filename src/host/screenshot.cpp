#include "host/screenshot.h"

#include <stb/stb_image_write.h>

#include "render/gl/gl_api.h"

namespace kx::host {

void Screenshot::capture(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    gl::glReadBuffer(GL_BACK);
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

bool Screenshot::writePng(const std::string& path) const {
    if (pixels_.empty()) return false;
    // A negative stride writes the rows from the last to the first: the picture comes out upright.
    const int stride = width_ * 4;
    const std::uint8_t* topRow =
        pixels_.data() + static_cast<size_t>(height_ - 1) * static_cast<size_t>(stride);
    return stbi_write_png(path.c_str(), width_, height_, 4, topRow, -stride) != 0;
}

}  // namespace kx::host
