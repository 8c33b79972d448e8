/*
 * Grows a sphere one support point at a time, computing each level from the one below. A push
 * writes only its own level's slots, so a pop just lowers the count and the next push overwrites
 * that level. Until then PointExcess still measures against the current sphere.
 */
#include "scene/basis.h"

namespace kx::scene {

namespace {

using Wide = long double;

Wide dot(const Point3d& a, const Point3d& b) {
    return Wide{a[0]} * b[0] + Wide{a[1]} * b[1] + Wide{a[2]} * b[2];
}

Wide squaredDistance(const Point3d& a, const Point3d& b) {
    Wide sum = 0;
    for (int i = 0; i < 3; ++i) {
        const Wide d = Wide{a[i]} - b[i];
        sum += d * d;
    }
    return sum;
}

}  // namespace

void TBasis::ResetBasis() {
    m_ = 0;
    c_[0] = {0, 0, 0};
    current_ = 0;
    // A negative squared radius puts every point outside: even the centre itself has excess 1.
    currentSquaredRadius_ = -1;
}

double TBasis::PointExcess(const Point3d& p) const {
    return static_cast<double>(squaredDistance(p, CurrentCenter()) - currentSquaredRadius_);
}

bool TBasis::PushSupport(const Point3d& p) {
    if (m_ >= kMaxSupport) return false;
    const int m = m_;
    if (m == 0) {
        q0_ = p;
        c_[0] = p;
        squaredRadius_[0] = 0;
    } else {
        Point3d& vm = v_[m];
        for (int i = 0; i < 3; ++i)
            vm[i] = p[i] - q0_[i];
        for (int k = 1; k < m; ++k)
            a_[m][k] = static_cast<double>(2 / Wide{z_[k]} * dot(v_[k], vm));
        for (int k = 1; k < m; ++k)
            for (int i = 0; i < 3; ++i)
                vm[i] = static_cast<double>(vm[i] - Wide{a_[m][k]} * v_[k][i]);
        z_[m] = static_cast<double>(2 * dot(vm, vm));
        // The limit scales with the current sphere and is tested before dividing by z_[m], while
        // m_ and the current sphere are still untouched.
        if (z_[m] < 1e-32 * currentSquaredRadius_) return false;
        const Wide e = squaredDistance(p, c_[m - 1]) - squaredRadius_[m - 1];
        f_[m] = static_cast<double>(e / z_[m]);
        for (int i = 0; i < 3; ++i)
            c_[m][i] = static_cast<double>(c_[m - 1][i] + Wide{f_[m]} * vm[i]);
        // Pushing (0, 0, 0) and then (2, 0, 0) gives z 8, e 4, f 0.5, centre (1, 0, 0) and squared
        // radius 0 + 4 * 0.5 / 2 = 1.
        squaredRadius_[m] = static_cast<double>(squaredRadius_[m - 1] + e * f_[m] / 2);
    }
    current_ = m;
    currentSquaredRadius_ = squaredRadius_[m];
    m_ = m + 1;
    return true;
}

void TBasis::PopSupport() {
    if (m_ > 0) --m_;
}

void TBasis::OverrideCurrent(const Point3d& centre, double squaredRadius) {
    c_[current_] = centre;
    currentSquaredRadius_ = squaredRadius;
}

}  // namespace kx::scene
