#include "render/occlusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "render/gl/gl_api.h"

namespace kx::render {

using math::TVec3f;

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
    gl::glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// P in window coordinates through the current model-view and projection matrices and viewport,
// with the arithmetic of gluProject; nothing when P lies in the eye plane or the result is unusable.
std::optional<WindowPoint> projectToWindow(const TVec3f& p, const Viewport& viewport) {
    GLdouble modelView[16] = {}, projection[16] = {};
    gl::glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    gl::glGetDoublev(GL_PROJECTION_MATRIX, projection);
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

// The pixels to read and the window depth of the point they are compared with.
struct DepthProbe {
    std::int64_t x, y, width, height;
    double depth;

    bool empty() const { return width < 1 || height < 1; }
};

// Counts the probe's depth values nearer than its depth; its pixels lie inside the viewport.
std::int64_t countNearer(const DepthProbe& probe) {
    const double depth = probe.depth;
    // Reading into our own buffer must not depend on the caller's pack state (row length, skips).
    gl::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    gl::glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    gl::glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    std::array<GLfloat, kTile * kTile> buffer;
    std::int64_t nearer = 0;
    for (std::int64_t ty = 0; ty < probe.height; ty += kTile) {
        for (std::int64_t tx = 0; tx < probe.width; tx += kTile) {
            const auto tileWidth = static_cast<GLsizei>(std::min<std::int64_t>(kTile, probe.width - tx));
            const auto tileHeight = static_cast<GLsizei>(std::min<std::int64_t>(kTile, probe.height - ty));
            const std::size_t count =
                static_cast<std::size_t>(tileWidth) * static_cast<std::size_t>(tileHeight);
            // Far plane where OpenGL writes nothing (no context, a bound pack buffer).
            std::fill_n(buffer.begin(), count, 1.0f);
            gl::glReadPixels(static_cast<GLint>(probe.x + tx), static_cast<GLint>(probe.y + ty), tileWidth,
                             tileHeight, GL_DEPTH_COMPONENT, GL_FLOAT, buffer.data());
            nearer += std::count_if(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count),
                                    [depth](GLfloat value) { return value < depth; });
        }
    }
    gl::glPopClientAttrib();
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

// The WIDTH x HEIGHT pixels that start LEFT pixels left of and BELOW pixels below P's pixel (the one
// nearest to its window position), clipped to the viewport; nothing when P cannot be projected.
std::optional<DepthProbe> probeAround(const TVec3f& p, std::int64_t left, std::int64_t below,
                                      std::int64_t width, std::int64_t height) {
    const Viewport viewport = currentViewport();
    const std::optional<WindowPoint> window = projectToWindow(p, viewport);
    if (!window) return std::nullopt;
    DepthProbe probe = {static_cast<std::int64_t>(std::nearbyint(window->x)) - left,
                        static_cast<std::int64_t>(std::nearbyint(window->y)) - below, width, height,
                        window->z};
    clip(probe.x, probe.width, viewport.x, viewport.width);
    clip(probe.y, probe.height, viewport.y, viewport.height);
    return probe;
}

}  // namespace

bool PointIsOccluded(const TVec3f& p) {
    const std::optional<DepthProbe> probe = probeAround(p, 0, 0, 1, 1);
    if (!probe || probe->empty()) return true;
    return countNearer(*probe) == 1;
}

float RectIsOccluded(const TVec3f& p, std::int32_t halfWidth, std::int32_t halfHeight) {
    const std::optional<DepthProbe> probe =
        probeAround(p, halfWidth, halfHeight, 2 * std::int64_t{halfWidth}, 2 * std::int64_t{halfHeight});
    if (!probe || probe->empty()) return 1.0f;
    const std::int64_t nearer = countNearer(*probe);
    return static_cast<float>(static_cast<double>(nearer) /
                              static_cast<double>(probe->width * probe->height));
}

}  // namespace kx::render
