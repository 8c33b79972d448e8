// Curves and their animators without a window: control points, the arc-length table, evaluation,
// directions, and the phase and frame an animator produces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mesh/ev1d_animator.h"
#include "mesh/evaluator_1d.h"

namespace kx::mesh {
namespace {

void expectNear(const TVec3f& actual, const TVec3f& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TVec3f at(const TEvaluator1D& curve, float t) {
    TVec3f p{-7, -7, -7};
    curve.Evaluate(t, p);
    return p;
}

std::unique_ptr<TEvaluator1D> curveThrough(const std::vector<TVec3f>& points) {
    auto curve = std::make_unique<TEvaluator1D>();
    for (const TVec3f& p : points)
        curve->AddPoint(p.x, p.y, p.z);
    curve->RecomputeSegments();
    return curve;
}

TEST(Evaluator1D, AddedPointsBecomeSmoothControlPoints) {
    const auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    const std::vector<TVec3f> expected = {{0, 0, 0}, {5, 0, 0}, {7.5f, 0, 2.5f}, {10, 0, 5}, {10, 0, 10}};
    ASSERT_EQ(curve->PointCount(), 5);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectNear(curve->Points()[i], expected[i], 0);
    EXPECT_EQ(curve->SegmentCount(), 3);
    expectNear(at(*curve, 0), {0, 0, 0}, 0);
    expectNear(at(*curve, 1), {10, 0, 10}, 0);
    // The curve passes through the joint of its two segments where the table says it starts.
    expectNear(at(*curve, curve->SegmentTable()[1].Start), {7.5f, 0, 2.5f});
}

TEST(Evaluator1D, ParameterIsTheFractionOfTheLength) {
    // Evenly spaced points on a line make evenly spaced control points: the curve is the line.
    const auto line = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    EXPECT_FLOAT_EQ(line->TotalLength(), 20);
    EXPECT_FLOAT_EQ(line->SegmentTable()[1].Start, 0.5f);
    EXPECT_FLOAT_EQ(line->SegmentTable()[1].Length, 0.5f);
    EXPECT_FLOAT_EQ(line->SegmentTable()[2].Start, 1.0f);
    for (float t : {0.1f, 0.25f, 0.5f, 0.7f, 0.95f})
        expectNear(at(*line, t), {20 * t, 0, 0});

    // A short first stretch and a long second: the joint lies at its share of the whole length.
    const auto bent = curveThrough({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}, {4, 0, 43}});
    const float total = bent->TotalLength();
    float measured = 0;
    TVec3f previous = at(*bent, 0);
    for (int i = 1; i <= 1000; ++i) {
        const TVec3f p = at(*bent, static_cast<float>(i) / 1000);
        measured += std::hypot(p.x - previous.x, p.y - previous.y, p.z - previous.z);
        previous = p;
    }
    EXPECT_NEAR(measured, total, total * 0.01f);
    for (int s = 0; s + 1 < bent->SegmentCount(); ++s) {
        SCOPED_TRACE(s);
        expectNear(at(*bent, bent->SegmentTable()[s].Start), bent->Points()[2 * s], 1e-3f);
    }
}

TEST(Evaluator1D, AnswersTheOriginWhereThereIsNoCurve) {
    struct Case {
        const char* name;
        std::vector<TVec3f> points;
        bool measured;
        float t;
    };
    const Case cases[] = {
        {"no point", {}, true, 0.5f},
        {"a single point", {{3, 4, 5}}, true, 0},
        {"before the first measurement", {{1, 1, 1}, {2, 2, 2}, {3, 1, 3}}, false, 0.5f},
        {"below the range", {{1, 1, 1}, {2, 2, 2}}, true, -0.01f},
        {"above the range", {{1, 1, 1}, {2, 2, 2}}, true, 1.01f},
        {"not a number", {{1, 1, 1}, {2, 2, 2}}, true, std::nanf("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEvaluator1D curve;
        for (const TVec3f& p : c.points)
            curve.AddPoint(p.x, p.y, p.z);
        if (c.measured) curve.RecomputeSegments();
        expectNear(at(curve, c.t), {0, 0, 0}, 0);
        TVec3f p{-7, -7, -7}, q{-7, -7, -7};
        curve.EvaluateDirection(c.t, p, q);
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(q.x));
    }
}

TEST(Evaluator1D, CurveOfNoLengthEvaluatesToItsPoint) {
    const auto dot = curveThrough({{2, 3, 4}, {2, 3, 4}, {2, 3, 4}});
    EXPECT_FLOAT_EQ(dot->TotalLength(), 1.0f);
    for (float t : {0.0f, 0.3f, 1.0f})
        expectNear(at(*dot, t), {2, 3, 4}, 0);
}

TEST(Evaluator1D, DirectionAtTheEndOfOpenAndClosedCurves) {
    auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const float step = 1.0f / (3 * 10);
    TVec3f p, q;
    curve->EvaluateDirection(0.5f, p, q);
    expectNear(p, {10, 0, 0});
    expectNear(q, {10 + 20 * step, 0, 0});
    // At the end of an open curve: the last step.
    curve->EvaluateDirection(1, p, q);
    expectNear(p, {20 - 20 * step, 0, 0});
    expectNear(q, {20, 0, 0});

    // Closed: the last point is the first, moved to the midpoint between its neighbours, and the
    // step at the end wraps round to the start.
    auto ring = std::make_unique<TEvaluator1D>();
    for (const TVec3f& v : std::vector<TVec3f>{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}})
        ring->AddPoint(v.x, v.y, v.z);
    ring->Close();
    ring->RecomputeSegments();
    const auto& points = ring->Points();
    ASSERT_EQ(ring->PointCount(), 9);
    expectNear(points.front(), points.back(), 0);
    const TVec3f& before = points[ring->PointCount() - 2];
    expectNear(points.front(), {(before.x + points[1].x) / 2, 0, (before.z + points[1].z) / 2}, 0);
    ring->EvaluateDirection(1, p, q);
    expectNear(p, points.front());
    expectNear(q, at(*ring, 1.0f / (5 * 10)));
}

TEST(Evaluator1D, CloseNeedsAPointAlready) {
    TEvaluator1D curve;
    curve.Close();
    EXPECT_EQ(curve.PointCount(), 0);
    curve.AddPoint(1, 2, 3);
    curve.Close();
    EXPECT_EQ(curve.PointCount(), 1);
}

// ---- the animator -----------------------------------------------------------------------------

TEST(Ev1DAnimator, PhaseReachesTheEndAtTheCycleTimeAndWraps) {
    const auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    TEv1DAnimator animator(curve.get(), 1000);
    TMat4f m{};
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 0.25f}) {
        animator.Run(250, m);
        EXPECT_EQ(animator.Phase, expected);
    }
    animator.Loop = false;
    animator.Start(0.9f);
    animator.Run(500, m);
    EXPECT_EQ(animator.Phase, 1.0f);
    EXPECT_FLOAT_EQ(m[12], 20);
}

TEST(Ev1DAnimator, StopStartAdvanceAndTheCycleTime) {
    const auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    TEv1DAnimator animator(curve.get(), -100);  // a magnitude, as SetCycleTime takes it
    EXPECT_EQ(animator.CycleTime(), 100);
    TMat4f m{};
    animator.Run(10, m);
    EXPECT_FLOAT_EQ(animator.Phase, 0.1f);
    animator.Stop();
    animator.Run(10, m);
    EXPECT_FLOAT_EQ(animator.Phase, 0.1f);
    animator.Advance(0.5f);  // moves, but does not restart
    animator.Run(10, m);
    EXPECT_FLOAT_EQ(animator.Phase, 0.5f);
    animator.Start(0.2f);
    animator.SetCycleTime(-50);
    animator.Run(10, m);
    EXPECT_FLOAT_EQ(animator.Phase, 0.4f);
    // With no cycle time the phase holds instead of turning infinite and then NaN.
    animator.SetCycleTime(0);
    animator.Run(10, m);
    EXPECT_FLOAT_EQ(animator.Phase, 0.4f);
    animator.SetCycleTime(INT32_MIN);
    EXPECT_EQ(animator.CycleTime(), INT32_MAX);
}

TEST(Ev1DAnimator, FrameSitsOnTheCurveAndLooksAlongIt) {
    // Along +x, then turning towards +z.
    const auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 0, 10}});
    TEv1DAnimator animator(curve.get(), 1000);
    TMat4f m{};
    animator.Run(100, m);
    TVec3f p;
    curve->Evaluate(0.1f, p);
    expectNear({m[12], m[13], m[14]}, p);
    expectNear({m[8], m[9], m[10]}, {-1, 0, 0}, 1e-3f);  // -z looks along +x
    expectNear({m[4], m[5], m[6]}, {0, 1, 0}, 1e-3f);
    expectNear({m[0], m[1], m[2]}, {0, 0, 1}, 1e-3f);  // right = forward x up
    animator.Advance(0.999f);
    animator.Run(0, m);
    expectNear({m[8], m[9], m[10]}, {0, 0, -1}, 0.05f);  // at the end it looks along +z
    EXPECT_FLOAT_EQ(m[15], 1);
}

TEST(Ev1DAnimator, FreedCurveLeavesTheMatrixAlone) {
    auto curve = curveThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    TEv1DAnimator animator(curve.get(), 1000);
    curve.reset();
    TMat4f m{};
    m[0] = 42;
    animator.Run(100, m);
    EXPECT_EQ(animator.Evaluator(), nullptr);
    EXPECT_EQ(m[0], 42);
    EXPECT_FLOAT_EQ(animator.Phase, 0.1f);
}

}  // namespace
}  // namespace kx::mesh
