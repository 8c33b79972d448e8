/*
 * Turns elapsed time into a position on a curve and a matrix that follows it. Each run first moves
 * the phase, then asks the curve for a point and a point further on, builds a view matrix from the
 * pair, loads it into OpenGL and inverts it to place an object. The curve is held by a reference
 * that is resolved anew on each run, so a freed curve ends the run after the phase has moved.
 */
#include "mesh/ev1d_animator.h"

#include <cmath>
#include <cstdint>

#include "math/matrix.h"
#include "mesh/evaluator_1d.h"
#include "render/gl/gl_api.h"

namespace kx::mesh {

namespace {

struct Vec3d {
    double x, y, z;
};

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector stays zero (the look-at matrix is then singular, and its inverse the identity).
Vec3d normalized(const Vec3d& v) {
    const double length = std::sqrt(dot(v, v));
    return length == 0 ? v : Vec3d{v.x / length, v.y / length, v.z / length};
}

// |n|; the most negative int32, whose magnitude does not fit, becomes the largest.
std::int32_t magnitude(std::int32_t n) {
    if (n == INT32_MIN) return INT32_MAX;
    return n < 0 ? -n : n;
}

}  // namespace

// The side vector s is perpendicular to f and up, and u needs no normalizing because s and f are
// perpendicular unit vectors. Eye (0, 0, 5) looking at the origin with up (0, 1, 0) gives s = (1,
// 0, 0), u = (0, 1, 0) and the translation (0, 0, -5).
TMat4f lookAtMatrix(const TVec3f& eye, const TVec3f& centre, const TVec3f& up) {
    const Vec3d e{eye.x, eye.y, eye.z};
    const Vec3d f = normalized({centre.x - e.x, centre.y - e.y, centre.z - e.z});
    const Vec3d s = normalized(cross(f, {up.x, up.y, up.z}));
    const Vec3d u = cross(s, f);
    auto single = [](double v) { return static_cast<float>(v); };
    return {{single(s.x), single(u.x), single(-f.x), 0,  //
             single(s.y), single(u.y), single(-f.y), 0,  //
             single(s.z), single(u.z), single(-f.z), 0,  //
             single(-dot(s, e)), single(-dot(u, e)), single(dot(f, e)), 1}};
}

TEv1DAnimator::TEv1DAnimator(TEvaluator1D* evaluator, std::int32_t cycleTime)
    : evaluator_(core::refOf(evaluator)), cycleTime_(magnitude(cycleTime)) {}

void TEv1DAnimator::SetCycleTime(std::int32_t n) {
    cycleTime_ = magnitude(n);
}

TEvaluator1D* TEv1DAnimator::Evaluator() const {
    return dynamic_cast<TEvaluator1D*>(core::liveObject(evaluator_));
}

float TEv1DAnimator::nextPhase(std::int32_t delta) const {
    double t = Phase;
    // Without a cycle time the division would make the phase infinite, and its wrap NaN.
    if (!Stopped && cycleTime_ != 0) t += static_cast<double>(delta) / static_cast<double>(cycleTime_);
    // From phase 0.9, a delta of 500 in a cycle of 2000 gives 1.15, which becomes 0.15 when
    // looping and 1 otherwise. Exactly 1 is not wrapped.
    if (t > 1) t = Loop ? t - std::floor(t) : 1.0;
    return static_cast<float>(t);
}

void TEv1DAnimator::Run(std::int32_t delta, TMat4f& m) {
    Phase = nextPhase(delta);
    const TEvaluator1D* curve = Evaluator();
    if (curve == nullptr) return;
    TVec3f p, q;
    curve->EvaluateDirection(Phase, p, q);
    const TMat4f view = lookAtMatrix(p, q, Up);
    gl::glLoadMatrixf(view.m);
    // The inversion works in place, so m starts as a copy of the view, whose inverse is the
    // placement of the camera itself.
    m = view;
    math::MatrixInvert(m);
    TVec3f at;
    curve->Evaluate(Phase, at);
    // The position is set from the curve itself, because near the end of an open curve
    // EvaluateDirection answers a point one step before the end, not the point at Phase.
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
}

}  // namespace kx::mesh
