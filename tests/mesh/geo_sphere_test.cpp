// Geodesic spheres and evaluator spheres without a window: counts, numbering, winding and trees
// of the subdivision, the cache, the scaled and displaced mesh with its normals and groups, and
// the ray search against the analytic sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "math/vector.h"
#include "mesh/evaluator_sphere.h"
#include "mesh/geo_sphere.h"
#include "mesh/progress_hook.h"

namespace kx::mesh {
namespace {

// Each split turns one triangle into four, so depth d has 20 * 4^d triangles and 10 * 4^d + 2
// vertices. The nodes hold the levels below the faces' roots, since a root lives in its TGeoFace:
// depth 2 gives 80 + 320 = 400, depth 0 gives none.
TEST(GeoSphere, CountsAndWindingForTheFirstDepths) {
    struct Case {
        std::int32_t depth, vertices, triangles, nodes;
    };
    for (const Case c :
         {Case{0, 12, 20, 0}, Case{1, 42, 80, 80}, Case{2, 162, 320, 400}, Case{3, 642, 1280, 1680}}) {
        SCOPED_TRACE(c.depth);
        const TGeoSphere sphere(c.depth);
        EXPECT_EQ(sphere.VertexCount(), c.vertices);
        EXPECT_EQ(sphere.TriangleCount(), c.triangles);
        EXPECT_EQ(sphere.NodeCount(), c.nodes);
        // The set compares coordinates exactly. A midpoint made once for each of the two triangles
        // on an edge would show up as fewer distinct points than vertices.
        std::set<std::tuple<float, float, float>> distinct;
        for (const TVec3f& v : sphere.Vertices()) {
            EXPECT_NEAR(math::VectorLength(v), 1, 1e-6f);
            distinct.insert({v.x, v.y, v.z});
        }
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(c.vertices));
        // Counter-clockwise seen from outside: the normal points away from the centre.
        for (const TTriIndices& t : sphere.Triangles()) {
            const auto& v = sphere.Vertices();
            const TVec3f &a = v[t[0]], &b = v[t[1]], &d = v[t[2]];
            const TVec3f n = math::VectorCross(math::VectorSub(b, a), math::VectorSub(d, a));
            EXPECT_GT(math::VectorDot(n, math::VectorAdd(a, math::VectorAdd(b, d))), 0);
        }
        // The faces' vertex ranges follow each other and cover every vertex.
        std::int32_t next = 0;
        // LastVertex is inclusive. A face that adds no vertices of its own has LastVertex one
        // below FirstVertex, which leaves next unchanged; depth 0 needs this, with 20 faces over
        // 12 vertices.
        for (const TGeoFace& face : sphere.Faces()) {
            EXPECT_EQ(face.FirstVertex, next);
            next = face.LastVertex + 1;
        }
        EXPECT_EQ(next, c.vertices);
    }
}

// The root keeps its corners as 0, 1, 2 while the triangle lists them as 2, 1, 0: a triangle
// reverses its node's order, and checkTree relies on that too.
TEST(GeoSphere, VerticesAreNumberedInOrderOfFirstUse) {
    const TGeoSphere sphere(0);
    const TTriIndices first = sphere.Triangles()[0];
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{2, 1, 0}));
    // Table vertices 0, 4 and 1 of face 0.
    const float a = 0.525731086730957f, b = 0.8506507873535156f;
    // Compared with EXPECT_EQ, so at depth 0 the table values must arrive exactly, without a
    // normalisation that could change the last digit.
    const std::vector<TVec3f> expected = {{-a, 0, b}, {0, b, a}, {a, 0, b}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sphere.Vertices()[i].x, expected[i].x);
        EXPECT_EQ(sphere.Vertices()[i].y, expected[i].y);
        EXPECT_EQ(sphere.Vertices()[i].z, expected[i].z);
    }
    EXPECT_EQ(sphere.Faces()[0].Root.Corner, (std::array<std::int32_t, 3>{0, 1, 2}));
    EXPECT_TRUE(sphere.Faces()[0].Root.isLeaf());
}

// Walks a face's tree: every node's triangle is split into its children's, and the leaves are
// the face's triangles (in their order before the corners were reversed).
void checkTree(const TGeoSphere& sphere, const TGeoNode& node, std::vector<TTriIndices>& leaves) {
    if (node.isLeaf()) {
        leaves.push_back({{node.Corner[2], node.Corner[1], node.Corner[0]}});
        return;
    }
    const auto& nodes = sphere.Nodes();
    // Child k, for k below 3, sits at corner k of its parent and has that corner as its own corner
    // 0. The fourth child has no such check.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(nodes[static_cast<std::size_t>(node.Child[k])].Corner[0], node.Corner[k]);
    // Children are visited in stored order. The test below compares leaf i with triangle i, so a
    // different order would fail even with the same set of leaves.
    for (std::int32_t c : node.Child)
        checkTree(sphere, nodes[static_cast<std::size_t>(c)], leaves);
}

TEST(GeoSphere, TreesLeadToEveryTriangleOnce) {
    const TGeoSphere sphere(2);
    std::vector<TTriIndices> leaves;
    for (const TGeoFace& face : sphere.Faces())
        checkTree(sphere, face.Root, leaves);
    ASSERT_EQ(leaves.size(), sphere.Triangles().size());
    auto corners = [](const TTriIndices& t) { return std::tuple{t[0], t[1], t[2]}; };
    for (std::size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(corners(leaves[i]), corners(sphere.Triangles()[i])) << i;
}

// The same range applies in two ways: the constructor throws, while the cache lookup returns null,
// which a caller must test before use.
TEST(GeoSphere, DepthsOutsideTheCacheAreRefused) {
    for (std::int32_t depth : {-1, TGeoSphere::kMaxDepth + 1, 1000}) {
        SCOPED_TRACE(depth);
        EXPECT_THROW(TGeoSphere{depth}, std::invalid_argument);
        EXPECT_EQ(cachedGeoSphere(depth), nullptr);
    }
    const TGeoSphere* cached = cachedGeoSphere(2);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cachedGeoSphere(2), cached);
    EXPECT_EQ(cached->TriangleCount(), 320);
}

TEST(GeoSphere, ReportsProgressEvery256Triangles) {
    std::vector<std::string> reports;
    setProgressHook([&](std::int32_t min, std::int32_t max, std::int32_t position, std::string_view text) {
        reports.push_back(std::to_string(min) + " " + std::to_string(max) + " " + std::to_string(position) +
                          " " + std::string(text));
    });
    const TGeoSphere sphere(2);
    // The hook refers to the local reports vector, so it is removed before that vector goes out of
    // scope.
    setProgressHook({});
    // Of 320 triangles, 256 is the one multiple of 256 that is reached; a closing report of zeros
    // with an empty text follows.
    EXPECT_EQ(reports, (std::vector<std::string>{"0 320 256 subdividing...", "0 0 0 "}));
}

// ---- evaluator spheres ------------------------------------------------------------------------------

TEST(EvaluatorSphere, ScaledDisplacedAndWithSmoothNormals) {
    TEvaluatorSphere sphere(4, false);
    // With true as the second argument there is one normal for each of the 162 vertices. The
    // radius stays 1 until BuildEvaluatorSphere scales the mesh.
    sphere.BuildGeoSphere(2, true);
    ASSERT_EQ(sphere.GetMesh()->GetVertNum(), 162);
    EXPECT_EQ(sphere.GetMesh()->GetTriNum(), 320);
    EXPECT_EQ(sphere.BRad, 1);
    EXPECT_EQ(sphere.arrays.Normals.size(), 162u);
    sphere.BuildEvaluatorSphere();
    EXPECT_FLOAT_EQ(sphere.BRad, 100);
    const auto vertices = sphere.GetMesh()->vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR(math::VectorLength(vertices[i]), 100, 1e-3f);
        // On a sphere the averaged normal is close to the radial direction.
        const TVec3f& n = sphere.arrays.Normals[i];
        EXPECT_NEAR(math::VectorLength(n), 1, 1e-5f);
        EXPECT_GT(math::VectorDot(n, math::VectorScale(vertices[i], 0.01f)), 0.99f);
    }
    // The move is added to BaseRadius before the scaling by 100: (0.5 + 0.06) * 100 = 56, whereas
    // vertex 6, without a move, lands at 50.
    sphere.Moves[5] = 100;  // 100 steps of 0.0006: 6 % further out
    sphere.BaseRadius = 0.5f;
    sphere.BuildEvaluatorSphere();
    EXPECT_NEAR(math::VectorLength(sphere.GetMesh()->vertices()[5]), 56, 1e-3f);
    EXPECT_NEAR(math::VectorLength(sphere.GetMesh()->vertices()[6]), 50, 1e-3f);
    // BuildEvaluatorSphere sets BRad from the base radius alone and ignores the moves; Compile has
    // to run afterwards for BRad to cover a displaced vertex.
    EXPECT_FLOAT_EQ(sphere.BRad, 50);
    sphere.Compile();
    EXPECT_NEAR(sphere.BRad, 56, 1e-3f);  // the farthest vertex
    sphere.ResetMoves();
    EXPECT_EQ(sphere.Moves[5], 0);
}

TEST(EvaluatorSphere, GroupsCoverEveryTriangleAndBoundTheirCorners) {
    TEvaluatorSphere sphere(7, false);
    sphere.BuildGeoSphere(1, false);
    sphere.BuildEvaluatorSphere();
    sphere.Compile();
    // 80 triangles in 7 groups: 11 each, and the 3 left over go with the last.
    std::int32_t next = 0;
    // First must equal the running sum of the counts, so the groups can neither overlap nor leave
    // a gap; the final sum of 80 shows that no triangle is missing.
    for (const TSphereGroup& group : sphere.Groups()) {
        EXPECT_EQ(group.First, next);
        next += group.Count;
        for (std::int32_t t = group.First; t < group.First + group.Count; ++t)
            for (std::int32_t c : sphere.GetMesh()->triangles()[static_cast<std::size_t>(t)].v)
                EXPECT_LE(
                    math::VectorDist(group.Centre, sphere.GetMesh()->vertices()[static_cast<std::size_t>(c)]),
                    group.Radius + 1e-4f);
    }
    EXPECT_EQ(sphere.Groups().front().Count, 11);
    EXPECT_EQ(sphere.Groups().back().Count, 14);
    EXPECT_EQ(next, 80);
}

TEST(EvaluatorSphere, RefusesGroupCountsAndDepthsItCannotHold) {
    for (std::int32_t count : {0, -3, TEvaluatorSphere::kMaxGroups + 1})
        EXPECT_THROW(TEvaluatorSphere(count, false), std::invalid_argument) << count;
    TEvaluatorSphere sphere(1, false);
    sphere.BuildGeoSphere(1, false);
    // A depth beyond the limit is refused without an exception and keeps the sphere built before,
    // here depth 1 with its 42 vertices.
    sphere.BuildGeoSphere(TGeoSphere::kMaxDepth + 1, false);
    EXPECT_EQ(sphere.Depth, 1);
    EXPECT_EQ(sphere.GetMesh()->GetVertNum(), 42);
    // The mesh changed behind the sphere's back: no rebuild, no search through vertices it lacks.
    sphere.GetMesh()->CreateVertices(10);
    // With 10 vertices left where depth 1 needs 42, the build returns before it scales, which the
    // unchanged BRad of 1 shows.
    sphere.BuildEvaluatorSphere();
    EXPECT_EQ(sphere.BRad, 1);
    TVec3f out{7, 7, 7};
    sphere.Evaluate({1, 0, 0}, out);
    EXPECT_FALSE(std::isnan(out.x));
}

TEST(EvaluatorSphere, EvaluateFindsTheSurfaceInEveryDirection) {
    TEvaluatorSphere sphere(1, false);
    sphere.BuildGeoSphere(3, false);
    sphere.BuildEvaluatorSphere();
    sphere.Compile();
    sphere.SetPos(10, -20, 30);
    sphere.SetCoordAngle(20, 40, 60);
    sphere.SetScale(2, 2, 2);
    // The global matrix is refreshed after position, angle and scale are set and before the
    // search, which takes and returns world positions.
    scene::UpdateGlobalMatrix(sphere);
    const TVec3f centre{10, -20, 30};
    // Flat triangles under a sphere of radius 200: at depth 3 they sag by less than 0.5 %.
    const float radius = 200, sag = 0.995f;

    std::vector<TVec3f> directions;
    const float a = 0.525731086730957f, b = 0.8506507873535156f;
    // Through an icosahedron corner, along an edge of the first faces, along the axes.
    for (const TVec3f& d : {TVec3f{-a, 0, b}, TVec3f{0, 0, 1}, TVec3f{1, 0, 0}, TVec3f{0, -1, 0}})
        directions.push_back(d);
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    for (int i = 0; i < 200; ++i)
        directions.push_back({normal(random), normal(random), normal(random)});

    for (const TVec3f& d : directions) {
        const TVec3f unit = math::VectorNormalizeVec(d);
        const TVec3f target = math::VectorAdd(centre, math::VectorScale(unit, 1000));
        TVec3f out{0, 0, 0};
        sphere.Evaluate(target, out);
        const TVec3f offset = math::VectorSub(out, centre);
        const float length = math::VectorLength(offset);
        SCOPED_TRACE(::testing::Message() << d.x << " " << d.y << " " << d.z);
        EXPECT_LE(length, radius * 1.0001f);
        EXPECT_GE(length, radius * sag);
        // This is the cosine of about a quarter of a degree: the point must lie on the ray and not
        // just at the right distance.
        EXPECT_GT(math::VectorDot(math::VectorScale(offset, 1 / length), unit), 0.99999f);
    }
}

}  // namespace
}  // namespace kx::mesh
