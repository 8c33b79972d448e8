// TPhysGeomTriMesh: a triangle mesh geom over its own copy of the mesh's vertices and triangles.
#pragma once

#include "physics/geom.h"
#include "physics/mass.h"

namespace kx::physics {

class TPhysGeomTriMesh : public TPhysGeom {
  public:
    // Without a mesh (no triangles) the geom touches nothing.
    TPhysGeomTriMesh(TPhysSpace* space, const TriangleSoup& mesh);
    void ClearTCCache();
};

}  // namespace kx::physics
