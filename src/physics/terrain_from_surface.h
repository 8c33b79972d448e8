// PhysGeomTerrainByEvaluator2D: a Y terrain in the collision space sampled from an evaluated
// surface, N x N heights over the surface's grid.
#pragma once

#include <cstdint>

namespace kx::physics {

class TPhysGeomTerrainY;

// What the sampling reads of the surface: the corner and extent of its grid on the x-z plane and
// the height of the surface point above (x, z).
class HeightSource {
  public:
    virtual ~HeightSource() = default;
    virtual float originX() const = 0;
    virtual float originZ() const = 0;
    virtual float sizeX() const = 0;
    virtual float sizeZ() const = 0;
    virtual float heightAt(float x, float z) const = 0;
};

// Sample (i, j) lies at origin + (i * sizeX, j * sizeZ) / (N - 1); the terrain is SizeX long.
// A grid away from the origin gives a placeable terrain moved to (OriginX, 0, OriginZ); one at
// the origin a terrain that is not placeable. Raises PhysicsError for N below 2.
TPhysGeomTerrainY* PhysGeomTerrainByEvaluator2D(const HeightSource& surface, std::int32_t n, bool finite);

}  // namespace kx::physics
