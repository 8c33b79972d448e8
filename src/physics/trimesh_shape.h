// ODE triangle data over the geom's own copy of a mesh: vertices as four-float points (w = 1) and
// three indices per triangle. The copy lives as long as the ODE data, whatever becomes of the
// mesh it came from. A triangle with a corner outside the vertices takes part in nothing, as in
// the mesh itself.
#pragma once

#include <vector>

#include <ode/collision.h>

namespace kx::mesh {
class TMesh;
}

namespace kx::physics {

class TriMeshShape {
  public:
    // Without a mesh, no triangles.
    explicit TriMeshShape(const mesh::TMesh* mesh);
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
