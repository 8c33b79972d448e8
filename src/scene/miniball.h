// TMiniball: the smallest sphere enclosing a set of 3D points (bounding spheres of bodies and of
// animation frames). Welzl's move-to-front recursion over a TBasis, then a plausibility check
// against the sphere around the farthest pair of points, which bounds the result when nearly
// dependent support points made the incremental sphere too large.
//
// AddPoint and the check compare all pairs, so callers keep the point count moderate.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/basis.h"

namespace kx::scene {

class TMiniball {
  public:
    // Room for `capacity` points; more may be added, the array grows.
    explicit TMiniball(std::int32_t capacity);

    // Ignored when a stored point lies closer than 1/256 (squared distance below 2^-16).
    void AddPoint(double x, double y, double z);
    void ClearPoints() { points_.clear(); }
    std::int32_t PointCount() const { return static_cast<std::int32_t>(points_.size()); }

    // The sphere of the stored points (without points: centre 0, squared radius -1). Changes
    // the order of the stored points.
    void BuildBall();
    const Point3d& BallCenter() const { return basis_.CurrentCenter(); }
    double BallSquaredRadius() const { return basis_.CurrentSquaredRadius(); }

  private:
    void moveToFront(std::size_t count);
    void boundByFarthestPair();

    std::vector<Point3d> points_;
    TBasis basis_;
};

}  // namespace kx::scene
