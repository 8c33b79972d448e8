// What the OpenGL primitive modes mean for the geometry of bodies and polygon lists: how many
// triangles a primitive of n vertices holds, the order in which they are read out of it (the
// collision mesh, the conversion to triangle lists, tangents) and how its winding is reversed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace kx::scene {

enum PrimitiveMode : std::int32_t {
    kPoints = 0,
    kLines = 1,
    kLineLoop = 2,
    kLineStrip = 3,
    kTriangles = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
    kQuads = 7,
    kQuadStrip = 8,
    kPolygon = 9,
};

// Quads and quad strips count only their complete quads, so the count always matches what
// forEachTriangle delivers.
inline std::int32_t triangleCount(std::int32_t mode, std::int32_t n) {
    switch (mode) {
        case kTriangles:
            return n >= 3 ? n / 3 : 0;
        case kTriangleStrip:
        case kTriangleFan:
        case kPolygon:
            return n >= 3 ? n - 2 : 0;
        case kQuads:
            return n >= 4 ? 2 * (n / 4) : 0;
        case kQuadStrip:
            return n >= 4 ? 2 * ((n - 2) / 2) : 0;
        default:
            return 0;
    }
}

// Calls f(a, b, c) with the vertex positions (within the primitive) of each triangle, in order.
// Strips keep the winding of their first triangle (no alternation); fans and polygons turn about
// vertex 0; a quad (a, b, c, d) is (a, b, c), (a, c, d).
template <typename F>
void forEachTriangle(std::int32_t mode, std::int32_t n, F&& f) {
    switch (mode) {
        case kTriangles:
            for (std::int32_t k = 0; k + 2 < n; k += 3)
                f(k, k + 1, k + 2);
            break;
        case kTriangleStrip:
            for (std::int32_t k = 2; k < n; ++k)
                f(k - 2, k - 1, k);
            break;
        case kTriangleFan:
        case kPolygon:
            for (std::int32_t k = 2; k < n; ++k)
                f(0, k - 1, k);
            break;
        case kQuads:
            for (std::int32_t k = 0; k + 3 < n; k += 4) {
                f(k, k + 1, k + 2);
                f(k, k + 2, k + 3);
            }
            break;
        case kQuadStrip:
            for (std::int32_t k = 0; 2 * k + 3 < n; ++k) {
                f(2 * k, 2 * k + 1, 2 * k + 3);
                f(2 * k, 2 * k + 3, 2 * k + 2);
            }
            break;
        default:
            break;
    }
}

// Reverses the winding: triangles swap their first and third vertex, strips and polygons are
// reversed, fans keep vertex 0 and reverse the rest, quads and quad strips swap each pair.
template <typename T>
void invertOrientation(std::int32_t mode, std::span<T> items) {
    const std::size_t n = items.size();
    switch (mode) {
        case kTriangles:
            for (std::size_t k = 0; k + 2 < n; k += 3)
                std::swap(items[k], items[k + 2]);
            break;
        case kTriangleStrip:
        case kPolygon:
            std::reverse(items.begin(), items.end());
            break;
        case kTriangleFan:
            if (n > 1) std::reverse(items.begin() + 1, items.end());
            break;
        case kQuads:
        case kQuadStrip:
            for (std::size_t k = 0; k + 1 < n; k += 2)
                std::swap(items[k], items[k + 1]);
            break;
        default:
            break;
    }
}

}  // namespace kx::scene
