#include "physics/geom_cone.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "physics/geom_kinds.h"
#include "physics/physics_error.h"

namespace kx::physics {

namespace {

void checkDimensions(float radius, float length) {
    if (!(radius > 0) || !(length > 0) || !std::isfinite(radius) || !std::isfinite(length))
        throw PhysicsError("a cone needs a positive radius and length");
}

// Element by element: g++ 12 at -O3 reports a false overflow inside vector::insert of a list.
template <typename T>
void append(std::vector<T>& to, std::initializer_list<T> values) {
    for (const T& value : values) to.push_back(value);
}

void addPlane(ConeHull& hull, double nx, double ny, double nz, double px, double py, double pz) {
    const double norm = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= norm;
    ny /= norm;
    nz /= norm;
    append<dReal>(hull.planes, {nx, ny, nz, nx * px + ny * py + nz * pz});
}

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

std::shared_ptr<ConeHull> sharedHull(float radius, float length) {
    return std::make_shared<ConeHull>(coneHull(radius, length));
}

dGeomID createCone(dSpaceID space, const ConeHull& hull) {
    return dCreateConvex(space, hull.planes.data(), kConeSides + 1, hull.points.data(), kConeSides + 1,
                         hull.polygons.data());
}

}  // namespace

ConeHull coneHull(float radius, float length) {
    ConeHull hull;
    const double r = radius, h = length / 2.0;
    // Point 0 is the apex, points 1 .. n the base corners.
    append<dReal>(hull.points, {0.0, 0.0, h});
    for (int i = 0; i < kConeSides; ++i) {
        const double angle = 2 * std::numbers::pi * i / kConeSides;
        append<dReal>(hull.points, {r * std::cos(angle), r * std::sin(angle), -h});
    }
    auto corner = [&](int i) { return &hull.points[3 * (1 + i % kConeSides)]; };
    for (int i = 0; i < kConeSides; ++i) {
        const dReal* a = corner(i);
        const dReal* b = corner(i + 1);
        // (a - apex) x (b - apex) points outwards for corners in counter-clockwise order.
        const double ax = a[0], ay = a[1], az = a[2] - h, bx = b[0], by = b[1], bz = b[2] - h;
        addPlane(hull, ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx, 0, 0, h);
        append<unsigned>(hull.polygons, {3u, 0u, 1u + static_cast<unsigned>(i),
                                         1u + static_cast<unsigned>((i + 1) % kConeSides)});
    }
    addPlane(hull, 0, 0, -1, 0, 0, -h);
    hull.polygons.push_back(kConeSides);
    for (int i = kConeSides; i > 0; --i)
        hull.polygons.push_back(static_cast<unsigned>(i));
    return hull;
}

float conePointDepth(float radius, float length, const TVec3f& local) {
    // In the half plane through the axis the cone is the triangle base centre, base rim, apex.
    const double r = radius, h = length / 2.0;
    const double rho = std::hypot(local.x, local.y), z = local.z;
    const double slant = std::hypot(2 * h, r);
    const double outsideSlant = (2 * h * rho + r * (z - h)) / slant;  // signed distance from the slant line
    if (z >= -h && outsideSlant <= 0) return static_cast<float>(std::min(z + h, -outsideSlant));
    const double toBase = segmentDistance(rho, z, 0, -h, r, -h);
    const double toSide = segmentDistance(rho, z, r, -h, 0, h);
    return static_cast<float>(-std::min(toBase, toSide));
}

TPhysGeomCone::TPhysGeomCone(TPhysSpace* space, float radius, float length)
    : radius_(radius), length_(length) {
    checkDimensions(radius, length);
    std::shared_ptr<ConeHull> hull = sharedHull(radius, length);
    adopt(createCone(spaceOf(space), *hull), hull);
}

void TPhysGeomCone::GetParams(float& radius, float& length) {
    id();
    radius = radius_;
    length = length_;
}

// ODE keeps pointers into the hull, so the new one replaces the old only after ODE has it.
void TPhysGeomCone::SetParams(float radius, float length) {
    const dGeomID geom = id();
    checkDimensions(radius, length);
    std::shared_ptr<ConeHull> hull = sharedHull(radius, length);
    dGeomSetConvex(geom, hull->planes.data(), kConeSides + 1, hull->points.data(), kConeSides + 1,
                   hull->polygons.data());
    replaceExtras(hull);
    radius_ = radius;
    length_ = length;
}

float TPhysGeomCone::PointDepth(const TVec3f& point) {
    const dGeomID geom = id();
    dVector3 local;
    dGeomGetPosRelPoint(geom, point.x, point.y, point.z, local);
    return conePointDepth(
        radius_, length_,
        {static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2])});
}

}  // namespace kx::physics
