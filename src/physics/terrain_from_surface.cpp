/*
 * Samples a height surface on an n by n grid and builds a terrain geom from the heights in the
 * process-wide collision space.
 */
#include "physics/terrain_from_surface.h"

#include <string>
#include <vector>

#include "physics/geom_terrain.h"
#include "physics/physics_error.h"
#include "physics/physics_state.h"
#include "physics/space.h"

namespace kx::physics {

TPhysGeomTerrainY* PhysGeomTerrainByEvaluator2D(const HeightSource& surface, std::int32_t n, bool finite) {
    if (n < 2)
        throw PhysicsError("a terrain from a surface needs at least 2 nodes per side, not " +
                           std::to_string(n));
    const float originX = surface.originX(), originZ = surface.originZ();
    const float sizeX = surface.sizeX(), sizeZ = surface.sizeZ();
    // n nodes span n - 1 cells, so the last node falls on the far edge: n = 5 over sizeX = 8
    // samples at 0, 2, 4, 6 and 8 from originX.
    const auto cells = static_cast<float>(n - 1);
    std::vector<float> heights(static_cast<std::size_t>(n) * n);
    // Rows follow z and columns follow x, so node (i, j) is stored at n * j + i.
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i)
            heights[static_cast<std::size_t>(n) * j + i] =
                surface.heightAt(originX + static_cast<float>(i) * sizeX / cells,
                                 originZ + static_cast<float>(j) * sizeZ / cells);
    const bool moved = originX != 0 || originZ != 0;
    auto* terrain = new TPhysGeomTerrainY(physicsState().space.get(), heights, sizeX, n, finite, moved);
    if (moved) terrain->SetPosition({originX, 0, originZ});
    return terrain;
}

}  // namespace kx::physics
