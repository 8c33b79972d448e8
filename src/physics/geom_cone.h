// TPhysGeomCone: a cone along the geom's local Z axis, the base circle of Radius at
// z = -Length / 2, the apex at z = +Length / 2 (centred like the cylinders).
//
// The installed ODE has no cone, so it collides as a convex hull: the apex and a regular
// 32-gon inscribed in the base circle. The hull lies inside the true cone and departs from it by
// at most Radius * (1 - cos(pi / 32)), under 0.5 % of the radius. PointDepth is exact.
#pragma once

#include <vector>

#include <ode/common.h>

#include "physics/geom.h"

namespace kx::physics {

// ODE's convex description of the hull: planes (normal, distance), points and polygons
// (a vertex count and that many point indices each, counter-clockwise seen from outside).
struct ConeHull {
    std::vector<dReal> planes;
    std::vector<dReal> points;
    std::vector<unsigned int> polygons;
};

inline constexpr int kConeSides = 32;

ConeHull coneHull(float radius, float length);

// Signed distance of a point (in the cone's own frame) from the surface: positive inside.
float conePointDepth(float radius, float length, const TVec3f& local);

class TPhysGeomCone : public TPhysGeom {
  public:
    TPhysGeomCone(TPhysSpace* space, float radius, float length);
    void GetParams(float& radius, float& length);
    void SetParams(float radius, float length);
    float PointDepth(const TVec3f& point);
    std::int32_t GetClass() override { return geom_class::kCone; }

  private:
    float radius_;
    float length_;
};

}  // namespace kx::physics
