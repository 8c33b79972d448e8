/*
 * Checks TMesh and findEdgeNeighbours on small hand-made meshes: edge pairing, shadow silhouettes,
 * building, spatial queries and the binary record. The usual path is to fill in vertices and
 * triangles, bring derived data up to date, then query; prepared() does this for world-space data,
 * while the shadow casts build their own edge data when it is missing. Neighbours are stored as
 * triangle index plus one, with 0 for none, and silhouettes as flat pairs of vertex indices.
 * Several tests feed in bad indices, counts and records and check that the mesh keeps its state.
 */
#include "mesh/mesh.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/vector.h"
#include "mesh/edge_neighbours.h"
#include "mesh/mesh_fixtures.h"

namespace kx::mesh {
namespace {

using testing::cube;

const TMat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Column-major layout: elements 12 to 14 hold the translation.
TMat4f translation(float x, float y, float z) {
    TMat4f m = kIdentity;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// World-space vertices first, then the triangles' boxes. The query tests call this once the
// geometry is complete, because the queries work on this derived data and not on the object-space
// vertices.
void prepared(TMesh& mesh) {
    mesh.Transform();
    mesh.TriMinMax();
}

// The search as first stated: every pair of triangles, O(n^2).
std::vector<EdgeNeighbours> pairwiseNeighbours(const std::vector<TTriIndices>& tris) {
    std::vector<EdgeNeighbours> n(tris.size(), EdgeNeighbours{0, 0, 0});
    auto same = [](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        return (a == c && b == d) || (a == d && b == c);
    };
    for (std::size_t i = 0; i < tris.size(); ++i)
        for (std::size_t j = i + 1; j < tris.size(); ++j)
            for (std::size_t k = 0; k < 3; ++k) {
                // An edge that has a partner looks for no other. If triangles 0, 1 and 2 share one
                // edge, 0 and 1 pair up and 2 keeps 0; a fourth triangle would pair with 2.
                if (n[i][k] != 0) continue;
                for (std::size_t l = 0; l < 3; ++l) {
                    if (!same(tris[i][k], tris[i][(k + 1) % 3], tris[j][l], tris[j][(l + 1) % 3])) continue;
                    n[i][k] = static_cast<std::int32_t>(j) + 1;
                    n[j][l] = static_cast<std::int32_t>(i) + 1;
                    break;
                }
            }
    return n;
}

TEST(EdgeNeighbours, PairTheSameEdgesAsThePairwiseSearch) {
    // Few vertices, so edges are shared by three and more triangles and triangles degenerate.
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        // Gives 3 to 9 vertex indices and, on the next line, 1 to 40 triangles; corners are drawn
        // independently, so one index can appear twice in a triangle.
        std::uniform_int_distribution<std::int32_t> vertex(0, 2 + round % 7);
        std::vector<TTriIndices> tris(1 + round % 40);
        for (TTriIndices& t : tris)
            t = {{vertex(random), vertex(random), vertex(random)}};
        ASSERT_EQ(findEdgeNeighbours(tris), pairwiseNeighbours(tris)) << "round " << round;
    }
}

TEST(EdgeNeighbours, MatchIndicesNotPositions) {
    TMesh mesh;
    mesh.CreateVertices(9);
    for (int i = 0; i < 9; ++i)
        mesh.SetVert(i, static_cast<float>(i % 3), static_cast<float>(i / 3), 0);
    mesh.SetVert(8, 1, 2, 0);  // vertex 8 sits exactly where vertex 7 is
    mesh.NextTri(4, 7, 6);
    mesh.NextTri(7, 4, 5);  // shares 4-7 with triangle 0
    mesh.NextTri(8, 3, 6);  // touches triangle 0 only by position
    mesh.CreateShadowInfo();
    const auto info = mesh.shadowInfo();
    EXPECT_EQ(info[0].neighbour[0], 2);
    EXPECT_EQ(info[1].neighbour[0], 1);
    // Edge 7-6 here and edge 6-8 of triangle 2 cover the same line, yet both stay open because 7
    // and 8 are different indices.
    EXPECT_EQ(info[0].neighbour[1], 0);
    EXPECT_EQ(info[2].neighbour[0], 0);
    EXPECT_EQ(info[2].neighbour[2], 0);
}

// Each vertex starts as many silhouette edges as it ends: the edges form closed loops.
bool formsClosedLoops(std::span<const std::int32_t> edges) {
    std::map<std::int32_t, int> balance;
    for (std::size_t e = 0; e < edges.size(); e += 2) {
        ++balance[edges[e]];
        --balance[edges[e + 1]];
    }
    for (const auto& [v, b] : balance)
        if (b != 0) return false;
    return true;
}

TEST(MeshShadow, SilhouetteOfAClosedMeshFormsLoops) {
    // No context here: the model-view matrix reads as identity, so the light is in object space.
    struct Case {
        TVec3f light;
        int edges;
    };
    // From (5, 0, 0) one face is lit and its 4 sides are the outline. From (5, 5, 5) three faces
    // are lit and three shared edges drop out, 12 - 2 * 3 = 6. From (0, -3, 4) two faces are lit
    // that share one edge, 8 - 2 = 6.
    for (const Case& c : {Case{{5, 0, 0}, 4}, Case{{5, 5, 5}, 6}, Case{{0, -3, 4}, 6}}) {
        auto mesh = cube();
        mesh->CastFastShadow(c.light, 1);
        EXPECT_EQ(mesh->EdgeCount(), 2 * c.edges);
        EXPECT_TRUE(formsClosedLoops(mesh->edgeList()));
        mesh->CastShadow(c.light, 0);
        EXPECT_EQ(mesh->EdgeCount(), 2 * c.edges);
        EXPECT_TRUE(formsClosedLoops(mesh->edgeList()));
    }
}

TEST(MeshShadow, OpenEdgesOfFacingTrianglesAreSilhouette) {
    TMesh mesh;
    mesh.CreateVertices(4);
    mesh.SetVert(0, 0, 0, 0);
    mesh.SetVert(1, 1, 0, 0);
    mesh.SetVert(2, 0, 1, 0);
    mesh.SetVert(3, 1, 1, 0);
    mesh.NextTri(0, 1, 2);
    mesh.NextTri(2, 1, 3);
    mesh.CastFastShadow({0.3f, 0.3f, 5}, 1);
    EXPECT_EQ(mesh.EdgeCount(), 8);  // the four outer edges, not the shared diagonal
    mesh.CastFastShadow({0.3f, 0.3f, -5}, 1);
    EXPECT_EQ(mesh.EdgeCount(), 0);  // facing away
}

TEST(MeshShadow, ALightInTheTrianglesPlaneFacesOnlyForTheCappedVolume) {
    TMesh mesh;
    mesh.CreateVertices(3);
    mesh.SetVert(1, 1, 0, 0);
    mesh.SetVert(2, 0, 1, 0);
    mesh.NextTri(0, 1, 2);
    // With z = 0 the light's distance from the plane is exactly 0: CastFastShadow needs a positive
    // distance, CastShadow accepts zero.
    const TVec3f inPlane = {4, 4, 0};
    mesh.CastFastShadow(inPlane, 1);
    EXPECT_FALSE(mesh.shadowInfo()[0].facing);
    mesh.CastShadow(inPlane, 1);
    EXPECT_TRUE(mesh.shadowInfo()[0].facing);
}

TEST(MeshShadow, SilhouetteLongerThanTheVertexCountFits) {
    // A fan whose triangles are wound alternately, so every other one faces the light and each of
    // those has three silhouette edges: more silhouette entries than twice the vertices.
    const int sectors = 20;
    TMesh mesh;
    mesh.VertIndex({0, 0, 0});
    for (int k = 0; k <= sectors; ++k)
        mesh.VertIndex({std::cos(0.25f * static_cast<float>(k)), std::sin(0.25f * static_cast<float>(k)), 0});
    // Every spoke between two sectors separates a lit triangle from an unlit one, so no edge of a
    // lit triangle cancels out: 10 triangles * 3 edges * 2 indices = 60, against 2 * 22 = 44 for
    // the vertices. The angles end at 5 radians, short of a full turn, so the last rim point is
    // not welded to the first.
    for (int k = 0; k < sectors; ++k) {
        if (k % 2 == 0)
            mesh.NextTri(0, k + 1, k + 2);
        else
            mesh.NextTri(0, k + 2, k + 1);
    }
    mesh.CastFastShadow({0, 0, 10}, 1);
    EXPECT_EQ(mesh.EdgeCount(), 2 * 3 * sectors / 2);
    EXPECT_GT(mesh.EdgeCount(), 2 * mesh.GetVertNum());
}

TEST(MeshShadow, CastsRebuildShadowInfoThatIsMissingOrOutOfDate) {
    auto mesh = cube();
    EXPECT_FALSE(mesh->hasShadowInfo());
    mesh->CastShadow({5, 0, 0}, 1);
    EXPECT_TRUE(mesh->hasShadowInfo());
    mesh->NextTri(0, 1, 8);  // a new triangle with a corner that is no vertex
    mesh->VertIndex({7, 7, 7});
    EXPECT_FALSE(mesh->hasShadowInfo());
    mesh->CastFastShadow({5, 0, 0}, 0);
    EXPECT_TRUE(mesh->hasShadowInfo());
    // The added triangle contributes nothing: its normal (0, -16, 16) is perpendicular to the line
    // from the light to its corner 0, so the light lies in its plane. The 4 sides of the face at x
    // = 1 remain, which makes 8 indices.
    EXPECT_EQ(mesh->EdgeCount(), 8);
}

TEST(MeshShadow, PlaneEquationsAndNormals) {
    auto mesh = cube();
    mesh->ComputeShadowPlaneNorm();  // nothing without shadow data
    EXPECT_TRUE(mesh->shadowInfo().empty());
    mesh->CreateShadowInfo();
    mesh->ComputeShadowPlaneNorm();
    const ShadowRecord& right = mesh->shadowInfo()[0];  // on x = 1, facing +x
    // The raw cross product for triangle (1, 3, 7) is (0, 2, 0) x (0, 2, 2) = (4, 0, 0), and d =
    // -4 puts the plane at x = 1. The plane equation is not scaled to unit length, while normal
    // is.
    EXPECT_FLOAT_EQ(right.a, 4);
    EXPECT_FLOAT_EQ(right.d, -4);
    EXPECT_FLOAT_EQ(right.normal.x, 1);
    EXPECT_FLOAT_EQ(right.normal.y, 0);
}

TEST(MeshBuild, VertIndexWeldsWithinAThousandth) {
    TMesh mesh;
    EXPECT_EQ(mesh.VertIndex({1, 2, 3}), 0);
    // Off by 0.0009 in both x and y, which is about 0.00127 in a straight line: the tolerance
    // applies per axis, not to the distance.
    EXPECT_EQ(mesh.VertIndex({1.0009f, 1.9991f, 3}), 0);
    EXPECT_EQ(mesh.GetVertNum(), 1);
    EXPECT_EQ(mesh.VertIndex({1.002f, 2, 3}), 1);
    EXPECT_EQ(mesh.VecIndex({1.002f, 2, 3}), 1);
    EXPECT_EQ(mesh.VecIndex({9, 9, 9}), -1);
}

TEST(MeshBuild, RemoveVertexCollapsesTheShortestEdge) {
    TMesh mesh;
    mesh.CreateVertices(4);
    mesh.SetVert(0, 0, 0, 0);
    mesh.SetVert(1, 4, 0, 0);
    mesh.SetVert(2, 2, 0.5f, 0);  // 2-3 is the shortest edge, shared by both triangles
    mesh.SetVert(3, 2, -0.5f, 0);
    mesh.NextTri(0, 3, 2);
    mesh.NextTri(2, 3, 1);
    mesh.NextTri(0, 1, 3);
    // Vertices 2 and 3 merge. The two triangles with the edge 2-3 lose their area and are dropped;
    // (0, 1, 3) stays and now names the merged vertex 2.
    mesh.RemoveVertex();
    EXPECT_EQ(mesh.GetVertNum(), 3);
    ASSERT_EQ(mesh.GetTriNum(), 1);
    EXPECT_EQ(mesh.triangles()[0][0], 0);
    EXPECT_EQ(mesh.triangles()[0][1], 1);
    EXPECT_EQ(mesh.triangles()[0][2], 2);
    EXPECT_FLOAT_EQ(mesh.vertices()[2].y, 0);  // the midpoint of the collapsed edge
}

TEST(MeshBuild, IndexesOutsideTheArraysAreIgnored) {
    TMesh mesh;
    mesh.CreateVertices(3);
    mesh.CreateTriangles(2);
    mesh.SetVert(-1, 5, 5, 5);
    mesh.SetVert(3, 5, 5, 5);
    mesh.SetTri(2, 0, 1, 2);
    mesh.SetTri(-1, 0, 1, 2);
    mesh.CreateVertices(-4);
    EXPECT_EQ(mesh.GetVertNum(), 3);
    EXPECT_EQ(mesh.GetTriNum(), 2);
    for (const TVec3f& v : mesh.vertices())
        EXPECT_EQ(v.x, 0);
}

TEST(MeshBuild, TrianglesWithCornersOutsideTheVerticesTakePartInNothing) {
    auto mesh = cube();
    mesh->NextTri(0, 1, 42);
    mesh->NextTri(-3, 1, 2);
    mesh->CreateVertices(7);  // vertex 7 goes: four triangles of the cube lose a corner
    prepared(*mesh);
    EXPECT_FALSE(mesh->validTriangle(12));
    TVec3f hits[16];
    // Both hits are on the face x = -1: the line meets its diagonal 0-6 at the centre, and the two
    // triangles there each count. The face at x = 1 has lost both of its triangles with vertex 7.
    EXPECT_EQ(mesh->LineCollision({-5, 0, 0}, {5, 0, 0}, hits, 16), 2);
    mesh->CastShadow({0, 0, 5}, 0);
    mesh->CastFastShadow({0, 0, 5}, 0);
    for (std::int32_t t = 12; t < mesh->GetTriNum(); ++t)
        EXPECT_FALSE(mesh->shadowInfo()[static_cast<std::size_t>(t)].facing);
}

TEST(MeshBuild, CreateByDataCopiesTheGivenCountsAndRefusesCountsBeyondTheArrays) {
    std::vector<TVec3f> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}};
    const std::vector<TTriIndices> triangles = {{{0, 1, 2}}};
    TMesh mesh(kIdentity, 3, 1, vertices, triangles);
    vertices[0] = {5, 5, 5};
    EXPECT_EQ(mesh.GetVertNum(), 3);
    EXPECT_EQ(mesh.vertices()[0].x, 0);
    EXPECT_EQ(mesh.transformed().size(), 3u);
    EXPECT_EQ(mesh.triMin().size(), 1u);
    EXPECT_THROW(TMesh(kIdentity, 5, 1, vertices, triangles), std::invalid_argument);
    EXPECT_THROW(TMesh(kIdentity, 3, 2, vertices, triangles), std::invalid_argument);
    EXPECT_THROW(TMesh(kIdentity, -1, 0, vertices, triangles), std::invalid_argument);
}

TEST(MeshBuild, CloneCopiesGeometryAndWorldDataButNoShadowData) {
    const TMat4f moved = translation(10, 0, 0);
    auto mesh = cube(1, &moved);
    prepared(*mesh);
    mesh->CreateShadowInfo();
    const TMat4f other = translation(-10, 0, 0);
    auto copy = mesh->Clone(&other);
    EXPECT_FALSE(copy->hasShadowInfo());
    EXPECT_EQ(copy->GetTriNum(), 12);
    // -1 + 10 = 9: the clone starts with the source's world vertices, and its own matrix takes
    // effect with the next Transform, -1 - 10 = -11.
    EXPECT_FLOAT_EQ(copy->transformed()[0].x, 9);  // as the original left it
    copy->Transform();
    EXPECT_FLOAT_EQ(copy->transformed()[0].x, -11);
    copy->SetVert(0, 3, 3, 3);
    EXPECT_FLOAT_EQ(mesh->vertices()[0].x, -1);
}

TEST(MeshQuery, LineCollisionStoresNoMoreHitsThanAskedOrRoomFor) {
    auto mesh = cube();
    prepared(*mesh);
    TVec3f hits[4] = {};
    struct Case {
        std::size_t room;
        std::int32_t maxHits;
        std::int32_t stored;
    };
    // The smaller of room and maxHits is the limit, with a negative maxHits treated as zero. The
    // line passes beside the faces' diagonals, so it has two hits to offer, one on each side of
    // the cube.
    for (const Case& c : {Case{4, 2, 2}, Case{4, 0, 0}, Case{4, -1, 0}, Case{1, 5, 1}, Case{4, 4, 2}}) {
        SCOPED_TRACE(c.maxHits);
        EXPECT_EQ(mesh->LineCollision({-5, 0.25f, 0.5f}, {5, 0.25f, 0.5f}, {hits, c.room}, c.maxHits), c.stored);
    }
    EXPECT_FLOAT_EQ(std::fabs(hits[0].x), 1);
    EXPECT_FLOAT_EQ(hits[0].y, 0.25f);
}

TEST(MeshQuery, HeightsAlongEachAxis) {
    const TMat4f lifted = translation(0, 2, 0);
    auto mesh = cube(1, &lifted);
    prepared(*mesh);
    float y = 0, x = 0, z = 0;
    ASSERT_TRUE(mesh->GetY(y, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(std::fabs(y - 2), 1);  // the first face found over (0.5, 0.25)
    EXPECT_FALSE(mesh->GetY(y, 1.5f, 0));
    ASSERT_TRUE(mesh->GetX(x, 2.5f, 0));
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FALSE(mesh->GetX(x, 0, 0));  // y = 0 is below the lifted cube
    ASSERT_TRUE(mesh->GetZ(z, 0, 2));
    EXPECT_FLOAT_EQ(std::fabs(z), 1);
}

TEST(MeshQuery, SphereAndMeshCollisions) {
    const TMat4f near = translation(1.5f, 0, 0), far = translation(5, 0, 0);
    auto a = cube();
    auto b = cube(1, &near);
    auto c = cube(1, &far);
    for (TMesh* m : {a.get(), b.get(), c.get()})
        prepared(*m);
    // The face is at z = 1, so the two centres are 0.4 and 0.6 away from it, on either side of the
    // radius of 0.5.
    EXPECT_TRUE(a->SphereCollision({0, 0, 1.4f}, 0.5f));
    EXPECT_FALSE(a->SphereCollision({0, 0, 1.6f}, 0.5f));
    EXPECT_TRUE(a->QuickCollision(*b));
    EXPECT_FALSE(a->QuickCollision(*c));
    TVec3f point{};
    ASSERT_TRUE(a->Collision(*b, point));
    // The point is on a's face x = 1, where b's edges meet it, and not on b's face at x = 0.5.
    EXPECT_NEAR(point.x, 1, 1e-5);
    EXPECT_FALSE(a->Collision(*c, point));
    b->CreateShadowInfo();  // shared edges tested once: the same answer
    EXPECT_TRUE(a->Collision(*b, point));
    EXPECT_NEAR(point.x, 1, 1e-5);
}

TEST(MeshQuery, QueriesOnAnEmptyMeshFindNothing) {
    TMesh mesh;
    prepared(mesh);
    float h = 0;
    TVec3f hit{};
    EXPECT_FALSE(mesh.GetY(h, 0, 0));
    EXPECT_FALSE(mesh.SphereCollision({0, 0, 0}, 10));
    EXPECT_EQ(mesh.LineCollision({0, 0, -1}, {0, 0, 1}, {&hit, 1}, 1), 0);
    EXPECT_FALSE(mesh.QuickCollision(mesh));
}

// ---- stream record ----------------------------------------------------------------------------

std::string recordOf(const TMesh& mesh) {
    core::ByteWriter out;
    mesh.WriteToStream(out);
    return out.take();
}

TEST(MeshStream, RoundTripsAndRefusesEveryTruncation) {
    auto source = cube(0.5f);
    const std::string record = recordOf(*source);
    EXPECT_EQ(record.size(), 4 + 8 * 12 + 4 + 12 * 12u);
    TMesh copy;
    core::ByteReader in(record);
    copy.ReadFromStream(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(recordOf(copy), record);
    EXPECT_EQ(copy.transformed().size(), 8u);

    const auto before = recordOf(*cube(2));
    // Every cut from 0 to 247 bytes has to throw and leave the target's old geometry in place, so
    // a reader that filled the mesh as it went would fail here.
    for (std::size_t length = 0; length < record.size(); ++length) {
        auto target = cube(2);
        core::ByteReader part(std::string_view(record).substr(0, length));
        EXPECT_THROW(target->ReadFromStream(part), core::StreamError) << length;
        EXPECT_EQ(recordOf(*target), before) << length;
    }
}

TEST(MeshStream, RefusesCornersOutsideTheVerticesAndNegativeCounts) {
    auto mesh = cube();
    std::string record = recordOf(*mesh);
    const std::size_t firstCorner = 4 + 8 * 12 + 4;
    // With 8 vertices the valid corners are 0 to 7, so 8 is the first one too high. It overwrites
    // corner 0 of triangle 0, at byte 104.
    for (const std::int32_t corner : {8, -1}) {
        std::string bad = record;
        std::memcpy(bad.data() + firstCorner, &corner, 4);
        TMesh target;
        core::ByteReader in(bad);
        EXPECT_THROW(target.ReadFromStream(in), core::StreamError);
        EXPECT_EQ(target.GetVertNum(), 0);
    }
    std::string negative = record;
    const std::int32_t minusOne = -1;
    std::memcpy(negative.data(), &minusOne, 4);
    core::ByteReader in(negative);
    EXPECT_THROW(mesh->ReadFromStream(in), core::StreamError);
    EXPECT_EQ(mesh->GetVertNum(), 8);
}

TEST(MeshHolder, AFreedMeshEmptiesItsHoldersSlot) {
    TMesh* slot = new TMesh;
    slot->setHolder(&slot);
    // The destructor clears the pointer at the address given to setHolder, so slot can be compared
    // afterwards without dangling.
    delete slot;
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace kx::mesh
