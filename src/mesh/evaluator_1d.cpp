/*
 * Keeps a smooth curve as a chain of quadratic Bezier segments in which neighbours share their end
 * point. Adding points or closing the curve only changes the control points; RecomputeSegments
 * must run afterwards, since evaluation finds its segment in the table of length fractions built
 * there. Drawing uses the control points directly and does not need the table.
 */
#include "mesh/evaluator_1d.h"

#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "mesh/bernstein.h"
#include "mesh/texture_units.h"
#include "render/gl/gl_api.h"
#include "scene/applied_state.h"

namespace kx::mesh {

namespace {

TVec3f midpoint(const TVec3f& a, const TVec3f& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// Into [0, 1]; NaN (a segment of no length) becomes 0.
float unitClamp(float t) {
    // NaN fails the comparison and so takes the 0 branch.
    return t >= 0 ? std::min(t, 1.0f) : 0.0f;
}

// Closer than this, the first and last points make a closed curve.
constexpr float kClosedGap = 0.0001f;

}  // namespace

// Even entries are segment ends and odd ones the control points between them. Adding x = 0, 4 and
// 12 gives 0 2 4 after the second point and 0 2 5 8 12 after the third: the joint moves from 4 to
// 5, midway between its two controls, which keeps the tangent continuous there.
void TEvaluator1D::AddPoint(float x, float y, float z) {
    points_.resize(points_.empty() ? 1 : points_.size() + 2);
    const std::size_t n = points_.size();
    points_[n - 1] = {x, y, z};
    if (n == 3) points_[1] = midpoint(points_[0], points_[2]);
    if (n >= 5) {
        points_[n - 2] = midpoint(points_[n - 1], points_[n - 3]);
        // Uses the control point set on the line above, so the two lines cannot be swapped.
        points_[n - 3] = midpoint(points_[n - 2], points_[n - 4]);
    }
}

void TEvaluator1D::Close() {
    if (points_.size() < 2) return;
    const TVec3f first = points_[0];
    AddPoint(first.x, first.y, first.z);
    const std::size_t n = points_.size();
    // The shared end is moved midway between the last and first control points, so the seam is as
    // smooth as the inner joints. Both ends become equal, which EvaluateDirection recognizes as a
    // closed curve.
    points_[0] = midpoint(points_[n - 2], points_[1]);
    points_[n - 1] = points_[0];
}

TVec3f TEvaluator1D::segmentPoint(std::size_t i, float u) const {
    TVec3f p{0, 0, 0};
    for (std::int32_t k = 0; k < 3; ++k) {
        const float w = quadraticBernstein(k, u);
        const TVec3f& c = points_[2 * i + static_cast<std::size_t>(k)];
        p = {p.x + w * c.x, p.y + w * c.y, p.z + w * c.z};
    }
    return p;
}

void TEvaluator1D::RecomputeSegments() {
    if (points_.size() < 3) return;
    // Five points give three entries: two segments and a closing one whose Start is the whole
    // length.
    segments_.assign((points_.size() + 1) / 2, TSegmentEntry{});
    const std::int32_t steps = std::max(Resolution, 1);
    float sum = 0;
    TVec3f previous = points_[0];
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        TSegmentEntry& entry = segments_[i];
        entry.Start = sum;
        if (i + 1 == segments_.size()) break;  // the closing entry has no segment
        for (std::int32_t j = 1; j <= steps; ++j) {
            const TVec3f sample = segmentPoint(i, static_cast<float>(j) / static_cast<float>(steps));
            entry.Length += math::VectorDist(previous, sample);
            previous = sample;
        }
        sum += entry.Length;
    }
    // A curve of almost no length is given the length 1, so that the divisions below stay finite.
    totalLength_ = sum < 0.00001f ? 1.0f : sum;
    for (TSegmentEntry& entry : segments_) {
        entry.Start /= totalLength_;
        entry.Length /= totalLength_;
    }
}

void TEvaluator1D::Evaluate(float t, TVec3f& p) const {
    p = {0, 0, 0};
    // Written as a negated range test so that NaN is refused too; p is then the origin.
    if (!(t >= 0 && t <= 1) || points_.size() < 3 || segments_.size() < 2) return;
    const std::size_t last = segments_.size() - 2;
    std::size_t i = 0;
    while (i < last && t > segments_[i + 1].Start)
        ++i;
    // With segments starting at 0 and 0.25 and ending at 1, t = 0.4 falls in the second at u =
    // 0.15 / 0.75 = 0.2. Within a segment u is the Bezier parameter, so speed there is not
    // strictly even.
    p = segmentPoint(i, unitClamp((t - segments_[i].Start) / segments_[i].Length));
}

void TEvaluator1D::EvaluateDirection(float t, TVec3f& p, TVec3f& q) const {
    const float step = 1.0f / (static_cast<float>(SegmentCount()) * static_cast<float>(Resolution));
    t = unitClamp(t);
    const bool closed = !points_.empty() && math::VectorDist(points_.front(), points_.back()) < kClosedGap;
    // With two segments and Resolution 10 the step is 0.05. At t = 0.98 a closed curve takes q
    // from 0.03 past the seam, while an open one answers the points at 0.95 and 1, so the
    // direction does not collapse at the end.
    if (t + step < 1) {
        Evaluate(t, p);
        Evaluate(t + step, q);
    } else if (closed) {
        Evaluate(t, p);
        Evaluate(t + step - 1, q);
    } else {
        Evaluate(1 - step, p);
        Evaluate(1, q);
    }
}

void TEvaluator1D::DrawObj() {
    gl::glDisable(GL_COLOR_MATERIAL);
    gl::glDisable(GL_LIGHTING);
    disableTexturingOnAllUnits();
    gl::glColor4fv(&Color.r);
    gl::glLineWidth(LineWidth);
    gl::glEnable(GL_MAP1_VERTEX_3);
    gl::glDisable(GL_AUTO_NORMAL);
    gl::glDisable(GL_MAP1_TEXTURE_COORD_2);
    gl::glMapGrid1f(Resolution, 0, 1);
    // Each map takes three consecutive points, and advancing by two reuses the shared end.
    // AddPoint keeps the count odd, so the last map ends exactly on the last point, and a single
    // point draws nothing.
    for (std::size_t i = 0; i + 1 < points_.size(); i += 2) {
        gl::glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 3, &points_[i].x);
        gl::glEvalMesh1(GL_LINE, 0, Resolution);
    }
    // Colour, lighting and line width changed behind the render settings in effect: they must be
    // applied again, not skipped.
    scene::appliedState().renderSettings = 0;
}

}  // namespace kx::mesh
