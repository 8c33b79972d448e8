/*
 * Pins down how each primitive mode is split into triangles and how its winding is reversed. The
 * announced triangle count is checked against fixed numbers and then against the triangles
 * actually delivered, so a buffer sized by the count fits the output. Exact index lists fix the
 * order within each mode.
 */
#include "scene/primitive_topology.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace kx::scene {
namespace {

TEST(PrimitiveTopologyTest, TriangleCountsMatchTheTrianglesDelivered) {
    // Vertices that complete no primitive are dropped: 6 quad vertices hold one whole quad, so 2
    // triangles, and a quad strip of 5 counts like one of 4.
    const struct {
        std::int32_t mode, n, triangles;
    } cases[] = {
        {kTriangles, 2, 0},   {kTriangles, 7, 2}, {kTriangleStrip, 2, 0}, {kTriangleStrip, 5, 3},
        {kTriangleFan, 6, 4}, {kPolygon, 5, 3},   {kQuads, 3, 0},         {kQuads, 6, 2},
        {kQuads, 8, 4},       {kQuadStrip, 3, 0}, {kQuadStrip, 4, 2},     {kQuadStrip, 5, 2},
        {kQuadStrip, 22, 20}, {kPoints, 9, 0},    {kLineLoop, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(triangleCount(c.mode, c.n), c.triangles) << c.mode << " " << c.n;
    // Every mode and size: the count announced is what forEachTriangle fills, within the vertices.
    for (std::int32_t mode = 0; mode <= 9; ++mode) {
        for (std::int32_t n = 0; n < 14; ++n) {
            std::int32_t delivered = 0;
            forEachTriangle(mode, n, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
                ++delivered;
                EXPECT_TRUE(a < n && b < n && c < n);
            });
            EXPECT_EQ(delivered, triangleCount(mode, n)) << mode << " " << n;
        }
    }
}

TEST(PrimitiveTopologyTest, TriangleOrderOfEachMode) {
    auto triangles = [](std::int32_t mode, std::int32_t n) {
        std::vector<std::array<std::int32_t, 3>> out;
        forEachTriangle(mode, n, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            out.push_back({a, b, c});
        });
        return out;
    };
    using T = std::vector<std::array<std::int32_t, 3>>;
    // The strip's indices simply ascend, with no swap in every second triangle, so the winding
    // alternates.
    EXPECT_EQ(triangles(kTriangleStrip, 5), (T{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}));
    EXPECT_EQ(triangles(kTriangleFan, 5), (T{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
    EXPECT_EQ(triangles(kQuads, 4), (T{{0, 1, 2}, {0, 2, 3}}));
    // The first quad of the strip has the outline 0, 1, 3, 2, and its diagonal runs from 0 to 3.
    EXPECT_EQ(triangles(kQuadStrip, 6), (T{{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}));
}

TEST(PrimitiveTopologyTest, InvertOrientationOfEachMode) {
    auto inverted = [](std::int32_t mode, std::int32_t n) {
        std::vector<int> items(static_cast<std::size_t>(n));
        // Each item starts as its own index, so the result shows which vertex moved where.
        std::iota(items.begin(), items.end(), 0);
        invertOrientation(mode, std::span<int>(items));
        return items;
    };
    using V = std::vector<int>;
    EXPECT_EQ(inverted(kTriangles, 7), (V{2, 1, 0, 5, 4, 3, 6}));
    EXPECT_EQ(inverted(kTriangleStrip, 4), (V{3, 2, 1, 0}));
    EXPECT_EQ(inverted(kPolygon, 3), (V{2, 1, 0}));
    EXPECT_EQ(inverted(kTriangleFan, 5), (V{0, 4, 3, 2, 1}));
    // Swapping neighbours turns the outline 0, 1, 2, 3 into 1, 0, 3, 2, the same loop walked
    // backwards; the leftover vertex 4 stays.
    EXPECT_EQ(inverted(kQuads, 5), (V{1, 0, 3, 2, 4}));
    EXPECT_EQ(inverted(kQuadStrip, 4), (V{1, 0, 3, 2}));
    EXPECT_EQ(inverted(kLines, 3), (V{0, 1, 2}));
}

}  // namespace
}  // namespace kx::scene
