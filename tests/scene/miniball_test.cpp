/*
 * Compares the smallest enclosing sphere built by TMiniball with an exhaustive reference and with
 * hand-computed cases. ballOf adds the points and builds the ball; for small clouds
 * bruteForceSquaredRadius gives the expected radius by trying point subsets, each turned into a
 * sphere by circumcentre. Larger clouds are beyond that search, so they are checked for enclosure
 * and tightness instead. The last test drives TBasis directly, pushing support points one at a
 * time.
 */
#include "scene/miniball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace kx::scene {
namespace {

double dist2(const Point3d& a, const Point3d& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The smallest sphere with every point of `support` on its surface (centre in their affine hull).
std::optional<Point3d> circumcentre(const std::vector<Point3d>& support) {
    // Needs at least one point. A single point gives k = 0, the loops do nothing and the centre is
    // the point itself.
    const Point3d& p0 = support[0];
    const std::size_t k = support.size() - 1;
    std::vector<Point3d> v(k);
    for (std::size_t i = 0; i < k; ++i)
        for (int c = 0; c < 3; ++c)
            v[i][static_cast<std::size_t>(c)] = support[i + 1][static_cast<std::size_t>(c)] - p0[static_cast<std::size_t>(c)];
    // 2 (v_i . v_j) lambda_j = v_i . v_i, by Gaussian elimination.
    std::vector<std::vector<double>> a(k, std::vector<double>(k + 1));
    auto dot = [](const Point3d& x, const Point3d& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j)
            a[i][j] = 2 * dot(v[i], v[j]);
        a[i][k] = dot(v[i], v[i]);
    }
    // Gauss-Jordan: each column is cleared in all other rows, which leaves a diagonal matrix and
    // saves the back substitution.
    for (std::size_t col = 0; col < k; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < k; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // No usable pivot means dependent directions, as with three collinear points or a repeated
        // one. They fix no single centre, so the caller skips the subset.
        if (std::fabs(a[pivot][col]) < 1e-12) return std::nullopt;
        std::swap(a[col], a[pivot]);
        for (std::size_t r = 0; r < k; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c <= k; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    Point3d centre = p0;
    // For (0,0,0) and (2,0,0) the system is 8 * lambda = 4, so lambda is 0.5 and the centre
    // (1,0,0).
    for (std::size_t j = 0; j < k; ++j)
        for (int c = 0; c < 3; ++c)
            centre[static_cast<std::size_t>(c)] += a[j][k] / a[j][j] * v[j][static_cast<std::size_t>(c)];
    return centre;
}

// The exact smallest enclosing sphere: the best of the spheres through every set of up to four
// points that encloses all of them.
double bruteForceSquaredRadius(const std::vector<Point3d>& points) {
    double best = INFINITY;
    const std::size_t n = points.size();
    // Each mask is one non-empty subset. The work doubles with every point: 11 points mean 2047
    // masks.
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
        // In three dimensions at most four points are needed to determine the smallest sphere, so
        // larger subsets add nothing.
        if (__builtin_popcount(mask) > 4) continue;
        std::vector<Point3d> support;
        for (std::size_t i = 0; i < n; ++i)
            if (mask & (1u << i)) support.push_back(points[i]);
        const auto centre = circumcentre(support);
        if (!centre) continue;
        const double r2 = dist2(*centre, support[0]);
        // The absolute 1e-12 matters for one-point subsets, whose r2 is 0 and leaves the relative
        // tolerance without effect.
        bool encloses = true;
        for (const Point3d& p : points)
            encloses = encloses && dist2(*centre, p) <= r2 * (1 + 1e-9) + 1e-12;
        if (encloses) best = std::min(best, r2);
    }
    return best;
}

// The point count is only the starting capacity. BuildBall comes after the last point because it
// works on the points added so far.
TMiniball ballOf(const std::vector<Point3d>& points) {
    TMiniball ball(static_cast<std::int32_t>(points.size()));
    for (const Point3d& p : points)
        ball.AddPoint(p[0], p[1], p[2]);
    ball.BuildBall();
    return ball;
}

TEST(Miniball, MatchesBruteForceOnRandomClouds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    for (int cloud = 0; cloud < 200; ++cloud) {
        // 3 to 11 points, few enough for the exhaustive search.
        std::vector<Point3d> points(3 + cloud % 9);
        for (Point3d& p : points)
            p = {coordinate(random), coordinate(random), coordinate(random)};
        const TMiniball ball = ballOf(points);
        const double expected = bruteForceSquaredRadius(points);
        // The radius alone would not reveal a misplaced centre; the loop below checks that the
        // sphere really covers the cloud.
        ASSERT_NEAR(ball.BallSquaredRadius(), expected, 1e-6 * expected) << "cloud " << cloud;
        for (const Point3d& p : points)
            ASSERT_LE(dist2(ball.BallCenter(), p), ball.BallSquaredRadius() * (1 + 1e-9)) << "cloud " << cloud;
    }
}

TEST(Miniball, EnclosesLargeCloudsAndFlatOnes) {
    std::mt19937 random(11);
    std::normal_distribution<double> coordinate(0, 3);
    for (const double flatness : {1.0, 0.0}) {  // 0: every point in the plane z = 0
        std::vector<Point3d> points(2000);
        for (Point3d& p : points)
            p = {coordinate(random), coordinate(random), flatness * coordinate(random)};
        const TMiniball ball = ballOf(points);
        // Enclosure alone would also accept a ball that is too large, so the farthest point is
        // tracked as well.
        double farthest = 0;
        for (const Point3d& p : points) {
            EXPECT_LE(dist2(ball.BallCenter(), p), ball.BallSquaredRadius() * (1 + 1e-9));
            farthest = std::max(farthest, dist2(ball.BallCenter(), p));
        }
        // Tight: some point lies on the sphere.
        EXPECT_NEAR(farthest, ball.BallSquaredRadius(), 1e-9 * farthest);
        if (flatness == 0.0) {
            EXPECT_NEAR(ball.BallCenter()[2], 0.0, 1e-9);
        }
    }
}

TEST(Miniball, DegenerateSets) {
    struct Case {
        const char* name;
        std::vector<Point3d> points;
        Point3d centre;
        double squaredRadius;
    };
    std::vector<Point3d> cube, tinyCube, line;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs: i = 5 gives (1, -1, 1).
        const Point3d corner = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0};
        cube.push_back(corner);
        // Even the diagonal, about 0.0017, is below the 1/256 merging distance, so the first
        // corner stands for all eight.
        tinyCube.push_back({corner[0] * 0.0005, corner[1] * 0.0005, corner[2] * 0.0005});
    }
    for (int i = 0; i <= 10; ++i)
        line.push_back({i * 0.3, i * 0.6, -i * 0.9});  // collinear: every third support point is dependent
    // Worked by hand. The line runs from (0,0,0) to (3,6,-9), so its centre is the midpoint
    // (1.5,3,-4.5).
    const Case cases[] = {
        {"one point", {{3, -2, 5}}, {3, -2, 5}, 0},
        {"two points 2 apart", {{1, 0, 0}, {1, 2, 0}}, {1, 1, 0}, 1},
        {"cube of side 0.001 becomes one point", tinyCube, {-0.0005, -0.0005, -0.0005}, 0},
        {"cube of side 2", cube, {0, 0, 0}, 3},
        {"collinear points", line, {1.5, 3, -4.5}, (1.5 * 1.5 + 3 * 3 + 4.5 * 4.5)},
        {"the same point twice", {{1, 1, 1}, {1, 1, 1}, {1, 1, 3}}, {1, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMiniball ball = ballOf(c.points);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(ball.BallCenter()[i], c.centre[i], 1e-9);
        EXPECT_NEAR(ball.BallSquaredRadius(), c.squaredRadius, 1e-9);
    }
}

TEST(Miniball, AddPointDropsNearDuplicatesAndGrowsBeyondItsCapacity) {
    TMiniball ball(2);
    ball.AddPoint(0, 0, 0);
    ball.AddPoint(0.003, 0, 0);  // 3/1000 < 1/256: the same point
    EXPECT_EQ(ball.PointCount(), 1);
    for (int i = 1; i <= 5; ++i)
        ball.AddPoint(i, 0, 0);
    EXPECT_EQ(ball.PointCount(), 6);
    ball.BuildBall();
    // The points run from x = 0 to 5: radius 2.5, squared 6.25.
    EXPECT_DOUBLE_EQ(ball.BallSquaredRadius(), 6.25);
    // A survivor of the clearing would show: with the old point at 5 the squared radius would be
    // 9, not 1.
    ball.ClearPoints();
    ball.AddPoint(-1, 0, 0);
    ball.AddPoint(1, 0, 0);
    ball.BuildBall();
    EXPECT_DOUBLE_EQ(ball.BallSquaredRadius(), 1);
}

TEST(Basis, RejectsADependentSupportPointAndEmptyBallHasNegativeRadius) {
    TBasis basis;
    // -1 marks the empty ball, since a single point already has radius 0.
    EXPECT_EQ(basis.CurrentSquaredRadius(), -1);
    EXPECT_TRUE(basis.PushSupport({0, 0, 0}));
    EXPECT_TRUE(basis.PushSupport({2, 0, 0}));
    EXPECT_DOUBLE_EQ(basis.CurrentSquaredRadius(), 1);
    EXPECT_FALSE(basis.PushSupport({4, 0, 0}));  // on the line through the first two
    // A refused point leaves the basis as it was, so pushing can go on.
    EXPECT_EQ(basis.SupportCount(), 2);
    EXPECT_TRUE(basis.PushSupport({1, 1, 0}));
    EXPECT_TRUE(basis.PushSupport({1, 0, 1}));
    EXPECT_FALSE(basis.PushSupport({5, 5, 5}));  // four already
    // The centre is (1,0,0) and the squared radius 1, so the excess there is 0 - 1; negative means
    // inside.
    EXPECT_NEAR(basis.PointExcess({1, 0, 0}), -1, 1e-12);
}

}  // namespace
}  // namespace kx::scene
