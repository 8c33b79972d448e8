// TBasis: the smallest sphere through a growing set of up to four support points in 3D, kept
// incrementally (each new support point is made orthogonal to the earlier ones relative to the
// first, and the centre moves along that direction). TMiniball drives it from its move-to-front
// search. All arithmetic is float64 with extended intermediates.
#pragma once

#include <array>
#include <cstdint>

namespace kx::scene {

using Point3d = std::array<double, 3>;

class TBasis {
  public:
    static constexpr int kMaxSupport = 4;

    TBasis() { ResetBasis(); }

    // No support points: centre (0, 0, 0), squared radius -1.
    void ResetBasis();
    // |p - centre|^2 - squared radius: positive outside the current sphere.
    double PointExcess(const Point3d& p) const;
    // Adds p as a support point; false (and nothing changed) when p is nearly affinely dependent
    // on the support points so far, or there are four already.
    bool PushSupport(const Point3d& p);
    // Forgets the last support point; the current sphere is not restored.
    void PopSupport();

    std::int32_t SupportCount() const { return m_; }
    const Point3d& CurrentCenter() const { return c_[current_]; }
    double CurrentSquaredRadius() const { return currentSquaredRadius_; }
    // Replaces the current sphere's centre coordinates and squared radius.
    void OverrideCurrent(const Point3d& centre, double squaredRadius);

  private:
    std::int32_t m_ = 0;
    Point3d q0_{};
    std::array<double, kMaxSupport> z_{}, f_{}, squaredRadius_{};
    std::array<Point3d, kMaxSupport> v_{}, a_{}, c_{};
    int current_ = 0;
    double currentSquaredRadius_ = -1;
};

}  // namespace kx::scene
