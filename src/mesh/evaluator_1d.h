// TEvaluator1D: a smooth curve made of quadratic Bezier segments, a scene object drawn as lines
// through OpenGL's one-dimensional evaluator and evaluated by arc length.
//
// Control points come in odd numbers (1, 3, 5, ...); segment i uses points 2i, 2i + 1 and 2i + 2,
// so neighbouring segments share an end point. AddPoint places the added points so that the curve
// starts at the first one, ends at the last one and runs smoothly in between: every new point
// moves the two points before it to midpoints, which keeps the tangents continuous. Close adds the
// first point again and joins the ends smoothly.
//
// RecomputeSegments measures every segment (Resolution straight steps each) and stores, for each,
// where it starts and how long it is as fractions of the whole length; Evaluate and
// EvaluateDirection take their parameter in those fractions, so equal steps of the parameter
// cover about equal distances. The table must be recomputed after the last change of the points;
// until it is, evaluation works on the segments measured last, and on no segment at all before the
// first measurement (the origin is answered).
#pragma once

#include <cstdint>
#include <vector>

#include "math/types.h"
#include "scene/obj.h"

namespace kx::mesh {

using math::TColor4f;

struct TSegmentEntry {
    float Start = 0;   // where the segment starts, as a fraction of TotalLength
    float Length = 0;  // its length, as a fraction of TotalLength
};

class TEvaluator1D : public scene::TObj {
  public:
    TEvaluator1D() = default;

    void AddPoint(float x, float y, float z);
    void Close();
    void RecomputeSegments();
    // The curve point at arc-length fraction t in [0, 1]; the origin outside it, with fewer than
    // three points, or before the first RecomputeSegments.
    void Evaluate(float t, TVec3f& p) const;
    // The point at t (clamped to [0, 1]) and one a step of 1 / (SegmentCount * Resolution) further
    // on; at the end of an open curve the last step instead, on a closed curve the step wraps
    // round to the start.
    void EvaluateDirection(float t, TVec3f& p, TVec3f& q) const;

    // Lines in Color, LineWidth wide, untextured and unlit; the states it changes stay changed,
    // and the applied-state cache forgets the render and texture settings in effect.
    void DrawObj() override;

    std::int32_t PointCount() const { return static_cast<std::int32_t>(points_.size()); }
    const std::vector<TVec3f>& Points() const { return points_; }
    std::int32_t SegmentCount() const { return static_cast<std::int32_t>(segments_.size()); }
    // One entry per segment and one more behind the last, which starts at 1 and has no length.
    const std::vector<TSegmentEntry>& SegmentTable() const { return segments_; }
    float TotalLength() const { return totalLength_; }

    float LineWidth = 1.0f;
    TColor4f Color{1, 1, 1, 0};
    std::int32_t Resolution = 10;  // straight steps per segment, for measuring and drawing

  private:
    // Point on segment i at parameter u in [0, 1].
    TVec3f segmentPoint(std::size_t i, float u) const;

    std::vector<TVec3f> points_;
    std::vector<TSegmentEntry> segments_;
    float totalLength_ = 0;
};

}  // namespace kx::mesh
