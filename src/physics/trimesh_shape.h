// ODE triangle data over the geom's own copy of a mesh: vertices as four-float points (w = 1) and
// three indices per triangle. The copy lives as long as the ODE data, whatever becomes of the
// mesh it came from.
#pragma once

#include <vector>

#include <ode/collision.h>

#include "physics/mass.h"

namespace kx::physics {

class TriMeshShape {
  public:
    // Raises PhysicsError when the index count is not a multiple of three or an index is outside
    // the vertices.
    explicit TriMeshShape(const TriangleSoup& mesh);
    ~TriMeshShape();
    TriMeshShape(const TriMeshShape&) = delete;
    TriMeshShape& operator=(const TriMeshShape&) = delete;

    dTriMeshDataID data() const { return data_; }
    bool empty() const { return indices_.empty(); }

  private:
    std::vector<float> points_;
    std::vector<dTriIndex> indices_;
    dTriMeshDataID data_;
};

}  // namespace kx::physics
