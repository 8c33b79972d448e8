#include "math/occlusion.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace kx::math {

namespace {

struct WindowPoint {
    double x, y, z;
};

struct Viewport {
    std::int64_t x, y, width, height;
};

// Window positions beyond this are far outside any viewport, and the pixel arithmetic below
// stays exact in int64 for everything inside it.
constexpr double kFarOutside = 1099511627776.0;  // 2^40

// Reads depth values through a fixed buffer of this many pixels per side, whatever the rectangle.
constexpr GLsizei kTile = 128;

Viewport currentViewport() {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// P in window coordinates through the current model-view and projection matrices and viewport,
// with the arithmetic of gluProject; nothing when P lies in the eye plane or the result is unusable.
std::optional<WindowPoint> projectToWindow(const TVec3f& p, const Viewport& viewport) {
    GLdouble modelView[16] = {}, projection[16] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double object[4] = {p.x, p.y, p.z, 1.0};
    double eye[4], clip[4];
    for (int j = 0; j < 4; ++j) {
        eye[j] = 0.0;
        for (int i = 0; i < 4; ++i)
            eye[j] += object[i] * modelView[4 * i + j];
    }
    for (int j = 0; j < 4; ++j) {
        clip[j] = 0.0;
        for (int i = 0; i < 4; ++i)
            clip[j] += eye[i] * projection[4 * i + j];
    }
    if (clip[3] == 0.0) return std::nullopt;
    const WindowPoint window = {static_cast<double>(viewport.x) +
                                    (1.0 + clip[0] / clip[3]) * static_cast<double>(viewport.width) / 2.0,
                                static_cast<double>(viewport.y) +
                                    (1.0 + clip[1] / clip[3]) * static_cast<double>(viewport.height) / 2.0,
                                (1.0 + clip[2] / clip[3]) / 2.0};
    if (!(std::fabs(window.x) < kFarOutside && std::fabs(window.y) < kFarOutside) || std::isnan(window.z))
        return std::nullopt;
    return window;
}

// Counts the depth values nearer than DEPTH in the rectangle, which lies inside the viewport.
std::int64_t countNearer(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                         double depth) {
    // Reading into our own buffer must not depend on the caller's pack state (row length, skips).
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    std::array<GLfloat, kTile * kTile> buffer;
    std::int64_t nearer = 0;
    for (std::int64_t ty = 0; ty < height; ty += kTile) {
        for (std::int64_t tx = 0; tx < width; tx += kTile) {
            const auto tileWidth = static_cast<GLsizei>(std::min<std::int64_t>(kTile, width - tx));
            const auto tileHeight = static_cast<GLsizei>(std::min<std::int64_t>(kTile, height - ty));
            const std::size_t count =
                static_cast<std::size_t>(tileWidth) * static_cast<std::size_t>(tileHeight);
            // Far plane where OpenGL writes nothing (no context, a bound pack buffer).
            std::fill_n(buffer.begin(), count, 1.0f);
            glReadPixels(static_cast<GLint>(x + tx), static_cast<GLint>(y + ty), tileWidth, tileHeight,
                         GL_DEPTH_COMPONENT, GL_FLOAT, buffer.data());
            nearer += std::count_if(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count),
                                    [depth](GLfloat value) { return value < depth; });
        }
    }
    glPopClientAttrib();
    return nearer;
}

// Shortens [start, start + length) to [low, low + span).
void clip(std::int64_t& start, std::int64_t& length, std::int64_t low, std::int64_t span) {
    if (start < low) {
        length -= low - start;
        start = low;
    }
    if (start + length > low + span) length -= start + length - (low + span);
}

}  // namespace

bool PointIsOccluded(const TVec3f& p) {
    const Viewport viewport = currentViewport();
    const std::optional<WindowPoint> window = projectToWindow(p, viewport);
    if (!window) return true;
    std::int64_t x = static_cast<std::int64_t>(std::nearbyint(window->x)), width = 1;
    std::int64_t y = static_cast<std::int64_t>(std::nearbyint(window->y)), height = 1;
    clip(x, width, viewport.x, viewport.width);
    clip(y, height, viewport.y, viewport.height);
    if (width < 1 || height < 1) return true;
    return countNearer(x, y, 1, 1, window->z) == 1;
}

float RectIsOccluded(const TVec3f& p, std::int32_t halfWidth, std::int32_t halfHeight) {
    const Viewport viewport = currentViewport();
    const std::optional<WindowPoint> window = projectToWindow(p, viewport);
    if (!window) return 1.0f;
    std::int64_t x = static_cast<std::int64_t>(std::nearbyint(window->x)) - halfWidth,
                 width = 2 * std::int64_t{halfWidth};
    std::int64_t y = static_cast<std::int64_t>(std::nearbyint(window->y)) - halfHeight,
                 height = 2 * std::int64_t{halfHeight};
    clip(x, width, viewport.x, viewport.width);
    clip(y, height, viewport.y, viewport.height);
    if (width < 1 || height < 1) return 1.0f;
    const std::int64_t nearer = countNearer(x, y, width, height, window->z);
    return static_cast<float>(static_cast<double>(nearer) / static_cast<double>(width * height));
}

}  // namespace kx::math
