// TPhysGeomTriMesh: a triangle mesh geom over its own copy of the mesh's vertices and triangles.
#pragma once

#include "physics/geom.h"

namespace kx::mesh {
class TMesh;
}

namespace kx::physics {

class TPhysGeomTriMesh : public TPhysGeom {
  public:
    // Without a mesh (or without triangles) the geom touches nothing.
    TPhysGeomTriMesh(TPhysSpace* space, mesh::TMesh* mesh);
    void ClearTCCache();
    bool hasShape() const override { return hasTriangles_; }

  private:
    bool hasTriangles_;
};

}  // namespace kx::physics
