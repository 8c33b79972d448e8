#include "scene/miniball.h"

#include <algorithm>

namespace kx::scene {

namespace {

constexpr double kSamePoint = 0.0000152587890625;  // 2^-16, a distance of 1/256

double squaredDistance(const Point3d& a, const Point3d& b) {
    const long double dx = static_cast<long double>(a[0]) - b[0];
    const long double dy = static_cast<long double>(a[1]) - b[1];
    const long double dz = static_cast<long double>(a[2]) - b[2];
    return static_cast<double>(dx * dx + dy * dy + dz * dz);
}

}  // namespace

TMiniball::TMiniball(std::int32_t capacity) {
    points_.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
}

void TMiniball::AddPoint(double x, double y, double z) {
    const Point3d p = {x, y, z};
    for (const Point3d& stored : points_)
        if (squaredDistance(stored, p) < kSamePoint) return;
    points_.push_back(p);
}

void TMiniball::BuildBall() {
    basis_.ResetBasis();
    moveToFront(points_.size());
    if (!points_.empty()) boundByFarthestPair();
}

// The ball of the first `count` points with the current support points on its surface. Each
// point found outside joins the support, the ball of the points before it is rebuilt, and the
// point moves to the front so that later searches meet it early.
void TMiniball::moveToFront(std::size_t count) {
    if (basis_.SupportCount() == TBasis::kMaxSupport) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (basis_.PointExcess(points_[i]) > 0 && basis_.PushSupport(points_[i])) {
            moveToFront(i);
            basis_.PopSupport();
            std::rotate(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(i),
                        points_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
}

void TMiniball::boundByFarthestPair() {
    double farthest = 0;
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i < points_.size(); ++i)
        for (std::size_t j = i + 1; j < points_.size(); ++j)
            if (const double d = squaredDistance(points_[i], points_[j]); d > farthest) {
                farthest = d;
                first = i;
                second = j;
            }
    const Point3d mid = {(points_[first][0] + points_[second][0]) / 2, (points_[first][1] + points_[second][1]) / 2,
                         (points_[first][2] + points_[second][2]) / 2};
    double bound = farthest / 4;
    for (const Point3d& p : points_)
        bound = std::max(bound, squaredDistance(p, mid));
    if (basis_.CurrentSquaredRadius() > bound) basis_.OverrideCurrent(mid, bound);
}

}  // namespace kx::scene
